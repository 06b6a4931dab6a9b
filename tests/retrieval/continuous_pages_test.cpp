// The continuous collection's pages: each window followed to its end and the next window
// asked after it, the readings put in UTC order with an instant sent twice kept once, and
// the pages refused that cannot be right.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gis/error.h"
#include "retrieval/continuous_pages.h"
#include "retrieval/discharge_url.h"

namespace durv {
namespace {

using ::testing::HasSubstr;

// These addresses are compared as text and not fetched: the tests hand page texts to addPage
// themselves and check the next address it returns.
const std::string kWindow1 = "http://127.0.0.1:9/collections/continuous/items?time=a";
const std::string kWindow2 = "http://127.0.0.1:9/collections/continuous/items?time=b";

// The value goes in as raw JSON, so the caller picks its type: "\"4\"" gives a string, 5.5 a
// number, null a missing reading. Whatever is passed in more must start with a comma; it lands
// after the other properties and may repeat a key already written.
std::string reading(const std::string& time, const std::string& value, const std::string& approval = "Approved",
                    const std::string& more = "") {
    return R"({"type":"Feature","geometry":null,"properties":{"time":")" + time + R"(","value":)" + value +
           R"(,"unit_of_measure":"ft^3/s","approval_status":")" + approval +
           R"(","monitoring_location_id":"USGS-01646500")" + more + "}}";
}

// An empty next leaves just the self link, which marks the last page of a window. The link is
// inserted unescaped and may be relative, such as "?time=a&cursor=2".
std::string page(const std::vector<std::string>& features, const std::string& next = "") {
    std::string text = R"({"type":"FeatureCollection","links":[{"rel":"self","href":"x"})";
    if (!next.empty()) text += R"(,{"rel":"next","href":")" + next + R"("})";
    text += R"(],"features":[)";
    for (std::size_t i = 0; i < features.size(); ++i) text += (i ? "," : "") + features[i];
    return text + "]}";
}

// The data lines of the page text, without the three head lines and the CR LF; the lines a
// run takes in memory (forEachDataLine) are the same.
std::vector<std::string> lines(const ContinuousPages& pages) {
    std::vector<std::string> out;
    const std::string text = pages.pageText();
    std::size_t at = 0;
    for (int n = 0; at < text.size(); ++n) {
        // The loop relies on the last line ending in CR LF too: end + 2 is then text.size() and
        // stops it.
        const std::size_t end = text.find("\r\n", at);
        if (n >= 3) out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // The views are copied into strings before the comparison, so nothing here depends on how long
    // a view stays valid after the callback.
    std::vector<std::string> inMemory;
    std::size_t characters = 0;
    pages.forEachDataLine([&](std::string_view line) {
        inMemory.emplace_back(line);
        characters += line.size();
    });
    EXPECT_EQ(inMemory, out);
    // The reported count may be larger than the sum of the lines, but not smaller; the sum leaves
    // out line ends.
    EXPECT_GE(pages.dataLineCharacters(), characters);
    return out;
}

// A page that is taken gives "accepted", so a missing refusal shows up as a readable mismatch. An
// exception other than HostError passes through and fails the test.
std::string failureOf(ContinuousPages& pages, const std::string& text) {
    try {
        pages.addPage(text);
    } catch (const HostError& e) {
        return e.description();
    }
    return "accepted";
}

TEST(ContinuousPages, WindowsAreFollowedInOrderAndTheReadingsComeOutInUtcOrder) {
    ContinuousPages pages("USGS", "01646500", {kWindow1, kWindow2}, 1000);
    // Out of order, across the end of daylight saving time, one instant twice.
    EXPECT_EQ(pages.addPage(page({reading("2024-11-03T01:30:00-05:00", "\"4\""),
                                  reading("2024-11-03T01:30:00-04:00", "\"3\"")},
                                 "?time=a&cursor=2")),
              "http://127.0.0.1:9/collections/continuous/items?time=a&cursor=2");
    // 06:30Z repeats the instant of the first page's value 4, so 99 must be dropped. Without a
    // next link the first window is finished, and addPage answers with the second window's
    // address.
    EXPECT_EQ(pages.addPage(page({reading("2024-11-03T06:30:00Z", "\"99\""), reading("2024-11-03T05:45:00Z", "null", "Provisional",
                                                                                     R"(,"qualifier":["ICE","EQP"])")})),
              kWindow2);
    EXPECT_EQ(pages.window(), 2);
    // The last page of the last window returns an empty address: nothing is left to ask for.
    EXPECT_EQ(pages.addPage(page({reading("2024-11-03T07:00:00+00:00", "5.5")})), "");
    EXPECT_EQ(pages.pages(), 3);
    // A null value leaves its field empty but keeps the line, and the qualifiers follow the
    // approval letter, joined by colons.
    EXPECT_THAT(lines(pages), ::testing::ElementsAre("USGS\t01646500\t2024-11-03T05:30:00Z\t3\tA",
                                                     "USGS\t01646500\t2024-11-03T05:45:00Z\t\tP:ICE:EQP",
                                                     "USGS\t01646500\t2024-11-03T06:30:00Z\t4\tA",
                                                     "USGS\t01646500\t2024-11-03T07:00:00Z\t5.5\tA"));
}

// A page text with room after it (as the browser leaves it) is read in place, another one from
// a copy; both give the same readings, and a string with escapes is read unescaped either way.
// Each line's instant to the second in UTC, as the table stores it: before 1970, across
// midnight and a leap day, at the day's last second.
TEST(ContinuousPages, EveryInstantIsWrittenToTheSecondInUtc) {
    ContinuousPages pages("USGS", "01646500", {kWindow1}, 1000);
    // The offset can move the date: 00:07:05 at +01:00 on 29 February is 23:07:05Z on the 28th,
    // while 09:30:01 at -05:00 becomes 14:30:01Z on the same day.
    EXPECT_EQ(pages.addPage(page({reading("1969-12-31T23:59:59Z", "1"), reading("1970-01-01T00:00:00Z", "2"),
                                  reading("2024-02-29T00:07:05+01:00", "3"), reading("2024-02-29T23:59:59Z", "4"),
                                  reading("2024-03-01T09:30:01-05:00", "5")})),
              "");
    EXPECT_THAT(lines(pages), ::testing::ElementsAre("USGS\t01646500\t1969-12-31T23:59:59Z\t1\tA",
                                                     "USGS\t01646500\t1970-01-01T00:00:00Z\t2\tA",
                                                     "USGS\t01646500\t2024-02-28T23:07:05Z\t3\tA",
                                                     "USGS\t01646500\t2024-02-29T23:59:59Z\t4\tA",
                                                     "USGS\t01646500\t2024-03-01T14:30:01Z\t5\tA"));
}

TEST(ContinuousPages, APageReadInPlaceAndOneCopiedGiveTheSameReadings) {
    const std::string text = page({reading("2024-11-03T07:00:00\\u002B00:00", "\"5\\u002E5\"", "\\u0050rovisional"),
                                   reading("2024-11-03T01:45:00-05:00", "12", "Approved", R"(,"qualifier":"ICE")")});
    std::string padded;
    padded.reserve(text.size() + 64);
    padded = text;
    // shrink_to_fit is a request the library may decline; the spare room of the padded text, by
    // contrast, is asserted below.
    std::string exact(text);
    exact.shrink_to_fit();
    ASSERT_GE(padded.capacity() - padded.size(), 64u);
    std::vector<std::vector<std::string>> read;
    for (const std::string* t : {&padded, &exact}) {
        ContinuousPages pages("USGS", "01646500", {kWindow1}, 1000);
        EXPECT_EQ(pages.addPage(*t), "");
        read.push_back(lines(pages));
    }
    EXPECT_THAT(read[0], ::testing::ElementsAre("USGS\t01646500\t2024-11-03T06:45:00Z\t12\tA:ICE",
                                                "USGS\t01646500\t2024-11-03T07:00:00Z\t5.5\tP"));
    EXPECT_EQ(read[1], read[0]);
}

// The name becomes part of the test's name, so it may hold just letters, digits and underscores;
// says is a fragment of the expected reason, not the whole text.
struct BadPageCase {
    const char* name;
    std::string text;
    const char* says;
};

class ContinuousBadPage : public ::testing::TestWithParam<BadPageCase> {};

TEST_P(ContinuousBadPage, IsRefusedWithTheReason) {
    // The limit of 3 readings is exceeded by the one case with four; the others carry at most one
    // reading and must fail for their own reason.
    ContinuousPages pages("USGS", "01646500", {kWindow1}, 3);
    EXPECT_THAT(failureOf(pages, GetParam().text), HasSubstr(GetParam().says));
}

// OtherSite sends monitoring_location_id twice, and the refusal names the later one, USGS-0. The
// last case links to the address asked first, which would start the same window again.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContinuousBadPage,
    ::testing::Values(
        BadPageCase{"NoOffset", page({reading("2024-05-01T04:15:00", "1")}), "without a UTC offset"},
        BadPageCase{"NoInstant", page({reading("2024-05-01", "1")}), "not an instant"},
        BadPageCase{"ValueNeitherNumberNorNull", page({reading("2024-05-01T04:15:00Z", "[1]")}), "neither a number nor null"},
        BadPageCase{"OtherSite", page({reading("2024-05-01T04:15:00Z", "1", "Approved", R"(,"monitoring_location_id":"USGS-0")")}),
                    "holds data of USGS-0"},
        BadPageCase{"OtherUnit", page({R"({"type":"Feature","properties":{"time":"2024-05-01T04:15:00Z","value":"1","unit_of_measure":"m^3/s"}})"}),
                    "in m^3/s"},
        BadPageCase{"NotJson", "<html>", "not a GeoJSON feature collection"},
        BadPageCase{"NotACollection", R"({"type":"Feature"})", "not a GeoJSON feature collection"},
        BadPageCase{"MoreThanThePeriodHolds",
                    page({reading("2024-05-01T04:15:00Z", "1"), reading("2024-05-01T04:30:00Z", "1"),
                          reading("2024-05-01T04:45:00Z", "1"), reading("2024-05-01T05:00:00Z", "1")}),
                    "do not end"},
        BadPageCase{"LinkBackToTheFirstPage", page({}, kWindow1), "loop"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ContinuousWindows, CoverThePeriodInWindowsOfThreeYearsWithoutOverlap) {
    const std::int64_t begin = 1577836800;  // 2020-01-01T00:00:00Z
    // Both ends of a window belong to it, hence the + 1 in its length and the next window starting
    // one second after the previous end. Four times 365 days exceed one window of three years, so
    // two are needed.
    const auto windows = continuousWindows(begin, begin + 4 * 365 * 86400LL);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].end - windows[0].begin + 1, kContinuousWindowSeconds);
    EXPECT_EQ(windows[1].begin, windows[0].end + 1);
    EXPECT_EQ(windows[1].end, begin + 4 * 365 * 86400LL);
    // As the end is included, a period of a single second still needs one window; an end before
    // the begin gives none.
    EXPECT_EQ(continuousWindows(begin, begin).size(), 1u);
    EXPECT_TRUE(continuousWindows(begin, begin - 1).empty());
    // The colons of the times are percent-encoded, while the slash between begin and end stays as
    // it is.
    EXPECT_EQ(ContinuousUrl("http://h", "USGS", "01646500", "00060", begin, begin + 59),
              "http://h/collections/continuous/items?monitoring_location_id=USGS-01646500&parameter_code=00060"
              "&time=2020-01-01T00%3A00%3A00Z/2020-01-01T00%3A00%3A59Z&limit=50000&f=json");
}

}  // namespace
}  // namespace durv
