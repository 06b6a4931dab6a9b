// The discharge file reader on small pages: what it collects, flags and reports, its
// progress dialog and its cancel.
#include "timeseries/modUSGSData.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gis/error.h"
#include "gis/filesystem.h"
#include "runstate/modGlobals.h"
#include "timeseries_fixture.h"

namespace durv {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using namespace std::string_literals;

// Runs SortData on small pages written to a temporary folder and checks what it leaves behind: the
// flag, the collected lines, the message boxes, the dialog events and g_blnCancel. The
// table-driven tests cover page contents. The later suites cover a missing file, appending,
// progress reports and cancelling. The expected counts rest on the page layout, since rdb puts
// four header lines before the data and N data lines therefore give N + 4 lines in all. The
// fixture's host record supplies the dialog and question counts, and tests that cancel set its
// cancelAfter before the call.
const std::string kD1 = "USGS\t01646500\t1998-01-01\t8086\tA";
const std::string kD2 = "USGS\t01646500\t1998-01-02\t8284\tA";
const std::string kD3 = "USGS\t01646500\t1998-01-03\t8755\tA:e";
// Two comment lines, one column header line and one format line. The progress and cancel tests
// count on these four, so a line added here shifts their numbers.
const std::string kHeader =
    "# Data provided for site 01646500\n#\nagency_cd\tsite_no\tdatetime\t01_00060_00003\t01_00060_00003_cd\n"
    "5s\t15s\t20d\t14n\t10s\n";

// Puts the ending after the last line too, so a page without a final line end has to append its
// last line by hand. An empty string in the list becomes a blank line, and an empty list gives
// empty text.
std::string joined(const std::vector<std::string>& lines, const std::string& ending) {
    std::string text;
    for (const auto& line : lines) text += line + ending;
    return text;
}

std::string rdb(const std::vector<std::string>& data) { return kHeader + joined(data, "\n"); }

struct PageCase {
    std::string name;
    std::string page;
    bool flag;
    std::vector<std::string> lines;
    std::string failedStage;  // empty: no message
};

// GoogleTest finds this by its name and prints parameters with it, so a failing case shows its
// short name and not the bytes of its page, which may run to a megabyte.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class SortDataPages : public test::TimeseriesTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(SortDataPages, CollectsFlagsAndReports) {
    const PageCase& c = GetParam();
    const std::string path = writeFile("tempDURVdata.txt", c.page);
    // Starts as the opposite of the expected value, so the check passes only if SortData really
    // sets the flag.
    bool flag = !c.flag;
    DataLines lines;
    SortData(path, flag, lines, app_);

    EXPECT_EQ(flag, c.flag);
    EXPECT_THAT(lines, ::testing::ElementsAreArray(c.lines));
    EXPECT_FALSE(g_blnCancel);
    if (c.failedStage.empty()) {
        EXPECT_THAT(shown(), IsEmpty());
    } else {
        // An ASSERT, because the lines below index the first message and must not run when there
        // is none.
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].title, std::to_string(err::InputPastEndOfFile));
        EXPECT_THAT(shown()[0].text, EndsWith("\r\nSortData S." + c.failedStage));
        // The text must be longer than the stage suffix alone, which proves that a description
        // stands before it.
        EXPECT_GT(shown()[0].text.size(), ("\r\nSortData S." + c.failedStage).size()) << "no description";
    }
}

const std::string kMegabyte(1 << 20, 'x');
// The s suffix keeps the bytes after the embedded NUL, where a plain literal would be cut at it.
// The tab after \xFF also ends the hex escape, which would otherwise take in a following A as
// another digit.
const std::string kBinaryLine = "USGS\t0164\0\t1998-01-01\t\xE9\xFF\tA"s;

// The flag is expected when the first line does not begin with a hash, and also when the file ends
// too early. The stage tells where it ended: 4 with no line at all, 5 within the comments, 6 after
// the column header. Data ends at the first line shorter than 15 characters: the 15-character line
// is kept, the 14-character one stops the reading, and kD2 after it is not collected. The short h
// and f lines show that the two header lines are taken by position, not content.
INSTANTIATE_TEST_SUITE_P(
    Pages, SortDataPages,
    ::testing::Values(
        PageCase{"NotRdb", "<html><body>No sites found</body></html>\n" + kD1 + "\n", true, {}, ""},
        PageCase{"EmptyFirstLine", "\n" + rdb({kD1}), true, {}, ""},
        PageCase{"NulBeforeTheHash", "\0#"s + "\n" + rdb({kD1}), true, {}, ""},
        PageCase{"EmptyFile", "", true, {}, "4"},
        PageCase{"CommentsOnly", "# retrieved 2026-12-18\n#\n", true, {}, "5"},
        PageCase{"EndsWithTheColumnHeader", "# c\nagency_cd\tsite_no\n", true, {}, "6"},
        PageCase{"NoDataLines", rdb({}), false, {}, ""},
        PageCase{"FifteenIsDataFourteenEnds", rdb({kD1, "123456789012345", "12345678901234", kD2}), false,
                 {kD1, "123456789012345"}, ""},
        PageCase{"BlankLineEndsTheData", rdb({kD1, "", kD2}), false, {kD1}, ""},
        PageCase{"HashLineInsideTheData", rdb({kD1, "# not a comment here", kD2}), false,
                 {kD1, "# not a comment here", kD2}, ""},
        PageCase{"MegabyteCommentLine", "# " + kMegabyte + "\n" + rdb({kD1}), false, {kD1}, ""},
        PageCase{"MegabyteDataLine", rdb({kD1 + kMegabyte, kD2}), false, {kD1 + kMegabyte, kD2}, ""},
        PageCase{"CrLfEndings", "# c\r\nh\r\nf\r\n" + joined({kD1, kD2}, "\r\n"), false, {kD1, kD2}, ""},
        PageCase{"LoneCrEndings", "# c\rh\rf\r" + joined({kD1, kD2, kD3}, "\r"), false, {kD1, kD2, kD3}, ""},
        PageCase{"MixedEndings", "# c\r\nh\rf\n" + kD1 + "\r" + kD2 + "\r\n" + kD3 + "\n", false, {kD1, kD2, kD3},
                 ""},
        PageCase{"NoLastLineEnd", rdb({kD1}) + kD2, false, {kD1, kD2}, ""},
        PageCase{"NulAndNonAsciiBytes", rdb({kBinaryLine}), false, {kBinaryLine}, ""}),
    [](const ::testing::TestParamInfo<PageCase>& test) { return test.param.name; });

class SortDataFile : public test::TimeseriesTest {};

TEST_F(SortDataFile, AMissingFileFailsAtTheFirstStage) {
    bool flag = false;
    DataLines lines;
    SortData(folder() + "/absent.txt", flag, lines, app_);
    EXPECT_TRUE(flag);
    EXPECT_THAT(lines, IsEmpty());
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, std::to_string(err::FileNotFound));
    EXPECT_THAT(shown()[0].text, EndsWith("\r\nSortData S.1"));
    EXPECT_EQ(host().dialogsCreated, 0) << "the dialog comes after the first pass";
}

TEST_F(SortDataFile, AppendsToWhatTheCollectionHolds) {
    const std::string path = writeFile("page.txt", rdb({kD2}));
    bool flag = true;
    DataLines lines{kD1};
    SortData(path, flag, lines, app_);
    EXPECT_FALSE(flag);
    EXPECT_THAT(lines, ElementsAre(kD1, kD2));
}

class SortDataProgress : public test::TimeseriesTest {};

// Two comment lines, the column header and format lines, then the data lines.
std::string pageOf(int dataLines) { return rdb(std::vector<std::string>(static_cast<std::size_t>(dataLines), kD1)); }

TEST_F(SortDataProgress, ShowsEveryLineUpToTheFormatLineThenEvery25thAndTheEnd) {
    bool flag = false;
    DataLines lines;
    SortData(writeFile("page.txt", pageOf(27)), flag, lines, app_);
    EXPECT_EQ(lines.size(), 27u);
    EXPECT_THAT(host().descriptions(),
                ElementsAre("Processing Line 1 of 31", "Processing Line 2 of 31", "Processing Line 3 of 31",
                            "Processing Line 4 of 31", "Processing Line 30 of 31", "Processing Line 31 of 31"));
    const auto& events = host().dialogEvents;
    // Six opening events and at least the closing hide; this also makes the six-element range
    // below valid.
    ASSERT_GE(events.size(), 7u);
    EXPECT_THAT(std::vector<std::string>(events.begin(), events.begin() + 6),
                ElementsAre("range 0 31", "position 0", "animation 0", "cancel enabled", "title Reading USGS Data",
                            "show"));
    EXPECT_EQ(events.back(), "hide");
    EXPECT_EQ(host().questions, 31 + 1) << "one question per line and one after the data block";
}

// A file system whose readers cannot tell what is left without reading it: the reader then
// counts in a first pass and opens the file again, with the same lines and the same range.
class CountingOnlyFileSystem final : public IFileSystem {
public:
    // Keeps only a reference, so the wrapped file system must outlive this object.
    explicit CountingOnlyFileSystem(IFileSystem& inner) : inner_(inner) {}
    bool fileExists(const std::string& path) const override { return inner_.fileExists(path); }
    void deleteFile(const std::string& path) override { inner_.deleteFile(path); }
    void writeTextFile(const std::string& path, std::string_view text, Durability durability) override {
        inner_.writeTextFile(path, text, durability);
    }
    std::unique_ptr<ITextReader> openTextFile(const std::string& path) override {
        // Counts before the inner call, so an attempt that throws is counted as well.
        ++opened;
        return std::make_unique<Reader>(inner_.openTextFile(path));
    }
    std::string findFile(const std::string& folder, const std::string& name) const override {
        return inner_.findFile(folder, name);
    }
    std::unique_ptr<IFileClaim> claimFile(const std::string& path) override { return inner_.claimFile(path); }
    int opened = 0;

private:
    // Forwards only the end test and the line reading, and leaves everything else to the
    // ITextReader defaults; that is what forces the counting pass. It owns the inner reader, so a
    // view returned by readLine does not outlast its source while this object lives.
    class Reader final : public ITextReader {
    public:
        explicit Reader(std::unique_ptr<ITextReader> inner) : inner_(std::move(inner)) {}
        bool atEndOfStream() const override { return inner_->atEndOfStream(); }
        std::string_view readLine() override { return inner_->readLine(); }

    private:
        std::unique_ptr<ITextReader> inner_;
    };
    IFileSystem& inner_;
};

TEST_F(SortDataProgress, AReaderThatCannotCountGetsAFirstPass) {
    const std::string page = "# c\r\nh\r\nf\r\n" + joined({kD1, kD2, kD3}, "\r\n") + "a last line without its end";
    const std::string path = writeFile("page.txt", page);
    bool flag = true;
    DataLines counted;
    SortData(path, flag, counted, app_);
    EXPECT_FALSE(flag);
    // A copy, because the record is cleared before the second run.
    const std::vector<std::string> countedEvents = host().dialogEvents;

    CountingOnlyFileSystem files(fileSystem());
    setFileSystem(&files);  // the fixture's services scope puts the local one back
    host().dialogEvents.clear();
    DataLines read;
    SortData(path, flag, read, app_);
    EXPECT_FALSE(flag);
    // One opening to count the lines and one to read them.
    EXPECT_EQ(files.opened, 2);
    EXPECT_EQ(read, counted);
    EXPECT_THAT(read, ElementsAre(kD1, kD2, kD3, "a last line without its end"));
    EXPECT_EQ(host().dialogEvents, countedEvents);
    // Three header lines, three data lines and the unterminated last line make 7.
    EXPECT_EQ(host().dialogEvents.front(), "range 0 7");
}

TEST_F(SortDataProgress, AnEmptyFileNeverShowsTheDialog) {
    bool flag = false;
    DataLines lines;
    SortData(writeFile("page.txt", ""), flag, lines, app_);
    EXPECT_TRUE(flag);
    // The dialog is created before the first line is read but shown only after it, so a failure at
    // stage 4 leaves it created and unseen.
    EXPECT_EQ(host().dialogsCreated, 1);
    EXPECT_THAT(host().dialogEvents, ::testing::Not(::testing::Contains("show")));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_THAT(shown()[0].text, EndsWith("\r\nSortData S.4"));
}

TEST_F(SortDataProgress, WithoutAnApplicationNoDialogButTheSameReadingAndMessages) {
    bool flag = false;
    DataLines lines;
    SortData(writeFile("page.txt", pageOf(3)), flag, lines, nullptr);
    EXPECT_FALSE(flag);
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(host().dialogsCreated, 0);
    EXPECT_EQ(host().trackersCreated, 1);
    // Four header lines and three data lines give 7 questions, plus the one after the data block.
    // The tracker is asked even though there is no dialog.
    EXPECT_EQ(host().questions, 7 + 1);

    SortData(writeFile("empty.txt", ""), flag, lines, nullptr);
    EXPECT_TRUE(flag);
    // One message after both calls, so the first reading showed none.
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_THAT(shown()[0].text, EndsWith("\r\nSortData S.4"));
}

class SortDataCancel : public test::TimeseriesTest {};

TEST_F(SortDataCancel, KeepsTheLinesBeforeTheCancel) {
    // The first seven questions let the reading go on and the eighth stops it. That one is asked
    // at the fourth data line before it is stored, so three lines remain.
    host().cancelAfter = 4 + 3;  // the four lines up to the format line, then three data lines
    bool flag = false;
    DataLines lines;
    SortData(writeFile("page.txt", rdb({kD1, kD2, kD3, kD1, kD2})), flag, lines, app_);
    EXPECT_THAT(lines, ElementsAre(kD1, kD2, kD3));
    EXPECT_TRUE(g_blnCancel);
    EXPECT_FALSE(flag);
    EXPECT_THAT(shown(), IsEmpty());
    EXPECT_EQ(host().dialogEvents.back(), "hide");
}

TEST_F(SortDataCancel, ACancelInTheHeaderStopsBeforeTheData) {
    // The third question, at the column header line, stops the reading.
    host().cancelAfter = 2;
    bool flag = false;
    DataLines lines;
    SortData(writeFile("page.txt", rdb({kD1})), flag, lines, app_);
    EXPECT_THAT(lines, IsEmpty());
    EXPECT_TRUE(g_blnCancel);
    EXPECT_FALSE(flag);
}

TEST_F(SortDataCancel, TheQuestionAfterTheDataBlockCounts) {
    // Six lines use up the six answers that go on, so the seventh question, after the data, sets
    // g_blnCancel although both lines were collected.
    host().cancelAfter = 4 + 2;  // every line goes on; the last question says stop
    bool flag = false;
    DataLines lines;
    SortData(writeFile("page.txt", rdb({kD1, kD2})), flag, lines, nullptr);
    EXPECT_THAT(lines, ElementsAre(kD1, kD2));
    EXPECT_TRUE(g_blnCancel);
}

}  // namespace
}  // namespace durv
