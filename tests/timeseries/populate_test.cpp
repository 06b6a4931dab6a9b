// Writing data lines into a real time series table: the rows stored, the data errors and
// host failures with their messages, Null for days without a number, the progress dialog,
// the cancel, and that what was stored is committed whatever ended the writing.
#include "timeseries/modMorvane.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gis/error.h"
#include "gis/modUtilsGeneral.h"
#include "runstate/modGlobals.h"
#include "support/fields.h"
#include "support/odd_days.h"
#include "support/sqlite_query.h"
#include "timeseries_fixture.h"

namespace durv {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

// This id and the next appear written out as "101|7|" in the expected rows, so a change here has
// to be made there as well.
constexpr std::int32_t kFeatureId = 101;
constexpr std::int32_t kTypeId = 7;

// A well-formed data line of five tab-separated columns. Tests of malformed lines spell out their
// text instead.
std::string line(const std::string& date, const std::string& value) {
    return "USGS\t01646500\t" + date + "\t" + value + "\tA";
}

using test::field;
using test::GenericRowsTable;
using test::kOddDays;
using test::kPageEnds;

// Each test gets a new fixture object and with it a fresh geodatabase "Flows". The helpers read
// results back in two ways: through the host, and through an SQLite connection of its own.
class PopulateTest : public test::TimeseriesTest {
protected:
    PopulateTest() { makeGeodatabase("Flows"); }

    // Writes into the standard table made by MakeTSTable; returns the error flag.
    bool populate(const DataLines& lines, bool flag = false, const std::shared_ptr<IApplication>& app = nullptr) {
        // Made on the first call only, so a second call in a test appends to the same table, and a
        // test may set table_ beforehand.
        if (!table_) table_ = MakeTSTable("Daily", folder(), "Flows");
        // The indexes 1 to 4 are the feature, type, date and value fields; index 0 is OBJECTID.
        // The flag is passed by reference, so the local copy carries the result out.
        PopulateDURVSFTable(table_, kFeatureId, kTypeId, 1, 2, 3, 4, lines, flag, app);
        return flag;
    }

    // The rows of a table as "feature|type|date|value", read through the host.
    std::vector<std::string> rows(const std::string& tableName = "Daily") {
        // Opens the file anew instead of using table_, so the rows come from the stored data. A
        // Null value shows as nothing after the last bar, as in "101|7|1998-01-02|".
        auto table = newAccessWorkspaceFactory()->openFromFile(folder() + "/Flows.mdb")->openTable(tableName);
        std::vector<std::string> out;
        auto cursor = table->search();
        while (auto row = cursor->nextRow())
            out.push_back(valueText(row->value(1)) + "|" + valueText(row->value(2)) + "|" + valueText(row->value(3)) +
                          "|" + valueText(row->value(4)));
        return out;
    }

    // Rows another connection sees: only what was committed to the file.
    long long committedRows(const std::string& tableName = "Daily") const {
        return std::stoll(test::queryValue(folder() + "/Flows.mdb", "SELECT COUNT(*) FROM \"" + tableName + "\""));
    }

    std::shared_ptr<ITable> table_;
};

// One page of data lines with the rows that must be in the table afterwards and the message that
// must be shown, if there is one.
struct LinesCase {
    std::string name;
    DataLines lines;
    std::vector<std::string> rows;
    std::string message;  // empty: no message
    bool wholeText;       // the message's whole text, or only its ending after CR LF
};

// GoogleTest finds this by overload and prints the case's name in failures instead of the bytes of
// the structure.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class PopulateLines : public PopulateTest, public ::testing::WithParamInterface<LinesCase> {};

// Runs one page and checks that rows, commit, flag and message agree. The flag must be set exactly
// when a message is expected, and a bad line must not count as a cancel.
TEST_P(PopulateLines, StoresTheUsableLinesAndStopsAtTheFirstBadOne) {
    const LinesCase& c = GetParam();
    const bool flag = populate(c.lines);
    EXPECT_EQ(rows(), c.rows);
    // The same number again from another connection: rows written but not committed would pass the
    // check above and fail here.
    EXPECT_EQ(committedRows(), static_cast<long long>(c.rows.size()));
    EXPECT_EQ(flag, !c.message.empty());
    EXPECT_FALSE(g_blnCancel);
    if (c.message.empty()) {
        EXPECT_THAT(shown(), IsEmpty());
        return;
    }
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "PopulateDURVSFTable");
    // Some messages are fixed in full. For the others only the closing line with the stage is
    // compared, because the text before it is not part of what is tested.
    if (c.wholeText)
        EXPECT_EQ(shown()[0].text, c.message);
    else
        EXPECT_THAT(shown()[0].text, EndsWith("\r\n" + c.message));
}

const std::string kGood = "101|7|1998-01-01|123";
// The data error texts begin with a line break of their own, which belongs to the whole-text
// comparison.
const std::string kBadDate = "\r\nData Error:  Bad Date";
const std::string kBadValue = "\r\nData Error:  Bad CFS Value";

// The cases go from usable lines to bad ones. A number may have text after it ("45A" gives 45) or
// spaces around it, while words and empty values become Null. A line without a usable date or
// value column ends the page, and lines after it are not stored, even good ones. In the short date
// case the ten characters after the second tab are "98-1-2", tab, "5", tab, "A", which is no date,
// hence stage 7. "1e999" is a number too large for a double and overflows instead of becoming
// Null.
INSTANTIATE_TEST_SUITE_P(
    Lines, PopulateLines,
    ::testing::Values(
        LinesCase{"FiveColumns", {line("1998-01-01", "123")}, {kGood}, "", false},
        LinesCase{"NumberForms",
                  {line("1998-01-01", "12.5"), line("1998-01-02", "1.5E2"), line("1998-01-03", "45A"),
                   line("1998-01-04", " 7 ")},
                  {"101|7|1998-01-01|12.5", "101|7|1998-01-02|150", "101|7|1998-01-03|45", "101|7|1998-01-04|7"},
                  "", false},
        LinesCase{"EmptyValueIsNull", {line("1998-01-02", "")}, {"101|7|1998-01-02|"}, "", false},
        LinesCase{"WordsAreNull",
                  {line("1998-01-02", "Ice"), line("1998-01-03", "Eqp"), line("1998-01-04", "***")},
                  {"101|7|1998-01-02|", "101|7|1998-01-03|", "101|7|1998-01-04|"},
                  "", false},
        LinesCase{"DateCutAtTenCharacters", {line("1998-01-02 12:00", "55")}, {"101|7|1998-01-02|55"}, "", false},
        LinesCase{"EmptyFifthColumn", {"USGS\t01646500\t1998-01-01\t123\t"}, {kGood}, "", false},
        LinesCase{"FewerThanTwoTabs",
                  {line("1998-01-01", "123"), "USGS 01646500 1998-01-02 9 A", line("1998-01-03", "5")},
                  {kGood},
                  kBadDate, true},
        LinesCase{"SecondTabIsTheLastCharacter", {line("1998-01-01", "123"), "USGS\t01646500\t"}, {kGood}, kBadDate, true},
        LinesCase{"EmptyLine", {line("1998-01-01", "123"), ""}, {kGood}, kBadDate, true},
        LinesCase{"NoTabAfterTheDate", {line("1998-01-01", "123"), "USGS\t01646500\t1998-01-02"}, {kGood}, kBadValue, true},
        LinesCase{"EndsRightAfterTheThirdTab",
                  {line("1998-01-01", "123"), "USGS\t01646500\t1998-01-02\t"},
                  {kGood},
                  kBadValue, true},
        LinesCase{"NoTabAfterTheValue",
                  {line("1998-01-01", "123"), "USGS\t01646500\t1998-01-02\t9"},
                  {kGood},
                  kBadValue, true},
        LinesCase{"ShortDateColumnRunsOnAndIsRefused",
                  {line("1998-01-01", "123"), "USGS\t0164\t98-1-2\t5\tA"},
                  {kGood},
                  "PopTable S.7", false},
        LinesCase{"ValueBeyondTheDoubleRange", {line("1998-01-01", "123"), line("1998-01-02", "1e999")}, {kGood},
                  "Overflow\r\nPopTable S.10", true}),
    [](const ::testing::TestParamInfo<LinesCase>& test) { return test.param.name; });

// A table layout to write into. The columns are SQL text, so layouts that MakeTSTable would not
// make can be tried as well.
struct SchemaCase {
    std::string name;
    std::string columns;  // after OBJECTID: FeatureID, TSTypeID, TSDateTime, TSValue, TSCode
    std::int32_t featureId;
    bool refusesEveryRow = false;  // the table takes none of the rows (the failure is the point)
};

void PrintTo(const SchemaCase& c, std::ostream* os) { *os << c.name; }

// Holds no expected rows of its own. The same lines go into two tables of the same layout, one
// passed as it is and one wrapped in GenericRowsTable, and the two outcomes must match in every
// part.
class DirectRowPath : public PopulateTest, public ::testing::WithParamInterface<SchemaCase> {
protected:
    // What one run leaves behind: the error flag, the count the routine reports, the messages it
    // showed and the rows found in the file.
    struct Outcome {
        bool flag = false;
        std::int64_t stored = 0;
        std::vector<std::string> messages;
        std::vector<std::string> rows;
    };

    // Creates the table by SQL, writes the lines and collects the outcome. Each call needs a table
    // name not used before in this test, since CREATE TABLE fails on an existing one.
    Outcome write(const std::string& tableName, const DataLines& lines, bool generic) {
        const SchemaCase& schema = GetParam();
        // OBJECTID is put in front of the case's columns, which places FeatureID, TSTypeID,
        // TSDateTime and TSValue at the indexes 1 to 4 used below.
        exec("CREATE TABLE \"" + tableName + "\" (OBJECTID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, " +
             schema.columns + ")");
        std::shared_ptr<ITable> table = OpenMdbTable(folder(), "Flows", tableName);
        if (generic) table = std::make_shared<GenericRowsTable>(table);
        // shown() gathers messages over the whole test, so the count before the run marks where
        // this run's own begin.
        const std::size_t before = shown().size();
        Outcome outcome;
        // The code field is looked up per layout: index 5 where the table has a TSCode text
        // column, -1 where it has none.
        PopulateDURVSFTable(table, schema.featureId, kTypeId, 1, 2, 3, 4, lines, outcome.flag, nullptr, &outcome.stored,
                            findCodeField(table->fields()));
        for (std::size_t k = before; k < shown().size(); ++k)
            outcome.messages.push_back(shown()[k].title + ": " + shown()[k].text);
        // Lets go of the table before the file is read through another connection.
        table.reset();
        outcome.rows = storedRows(tableName);
        return outcome;
    }

    // Returns void because GoogleTest's ASSERT macros leave the function with a plain return. Such
    // a failure ends exec only; the calling function goes on.
    void exec(const std::string& sql) const {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((folder() + "/Flows.mdb").c_str(), &raw), SQLITE_OK);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    }

    // Every stored value with its storage class, as another SQLite program reads it.
    std::vector<std::string> storedRows(const std::string& tableName) const {
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open_v2((folder() + "/Flows.mdb").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
        sqlite3_stmt* stmt = nullptr;
        // Ordered by OBJECTID so that two tables can be compared row by row.
        const std::string sql = "SELECT * FROM \"" + tableName + "\" ORDER BY OBJECTID";
        EXPECT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        // Declared after the connection and so destroyed before it: sqlite3_close refuses to close
        // while a statement is not finalized.
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owned(stmt, sqlite3_finalize);
        std::vector<std::string> out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            // Starts at 1 to leave out OBJECTID.
            for (int c = 1; c < sqlite3_column_count(stmt); ++c) {
                // Asked before the value is read, because reading a number as text may convert it
                // and make the reported type meaningless.
                const int type = sqlite3_column_type(stmt, c);
                // The storage class goes in front of the value, so the integer 7 ("1:7") and the
                // text 7 ("3:7") do not compare equal. A Null is "5:" with nothing after it.
                row += std::to_string(type) + ":";
                if (type == SQLITE_FLOAT) {
                    char exact[40];
                    // "%a" writes the double exactly in hexadecimal, so two values that differ in
                    // the last bit differ here too, which a rounded decimal form could hide.
                    std::snprintf(exact, sizeof exact, "%a", sqlite3_column_double(stmt, c));
                    row += exact;
                } else if (type != SQLITE_NULL) {
                    // The length comes from SQLite and not from the first zero byte, so text
                    // holding such a byte is compared in full.
                    row += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
                }
                row += "|";
            }
            out.push_back(row);
        }
        return out;
    }
};

// Runs the odd days once per page ending. Each ending gets its own pair of tables, Direct0 and
// Generic0, then Direct1 and Generic1, so no rows carry over.
TEST_P(DirectRowPath, StoresAndReportsAsTheGenericPath) {
    for (std::size_t k = 0; k < kPageEnds.size(); ++k) {
        SCOPED_TRACE(kPageEnds[k].name);
        DataLines lines;
        for (const std::string_view day : kOddDays) lines.push_back(day);
        // An ending with an empty last line adds nothing: the page is then the odd days alone.
        if (!kPageEnds[k].lastLine.empty()) lines.push_back(kPageEnds[k].lastLine);
        const Outcome direct = write("Direct" + std::to_string(k), lines, false);
        const Outcome generic = write("Generic" + std::to_string(k), lines, true);
        EXPECT_EQ(direct.rows, generic.rows);
        // The two tables have different names, so this also requires messages that do not mention
        // the table.
        EXPECT_EQ(direct.messages, generic.messages);
        EXPECT_EQ(direct.flag, generic.flag);
        EXPECT_EQ(direct.stored, generic.stored);
        // The reported count must equal the rows really in the file, also when a line ended the
        // page early.
        EXPECT_EQ(direct.stored, static_cast<std::int64_t>(direct.rows.size()));
        // Two empty tables would agree trivially. These checks make sure that a refusing layout
        // stores nothing and says so once, and that any other layout stores at least one row.
        if (GetParam().refusesEveryRow) {
            EXPECT_EQ(direct.stored, 0);
            EXPECT_EQ(direct.messages.size(), 1u);
        } else {
            EXPECT_GT(direct.stored, 0) << "the page's first line suits the table";
        }
    }
}

// The layouts vary one thing at a time: the code column and its width, the type of the value, of
// the date and of the ids. FeatureBeyondSmallInteger uses 40000, above the 32767 a signed 16-bit
// integer can hold, so no row fits; SmallIntegers has the same kind of field with 101, which does.
INSTANTIATE_TEST_SUITE_P(
    Tables, DirectRowPath,
    ::testing::Values(
        SchemaCase{"Coded", "FeatureID MEDIUMINT, TSTypeID MEDIUMINT, TSDateTime DATE, TSValue REAL, TSCode TEXT",
                   kFeatureId},
        SchemaCase{"ShortCodes", "FeatureID MEDIUMINT, TSTypeID MEDIUMINT, TSDateTime DATE, TSValue REAL, TSCode TEXT(1)",
                   kFeatureId},
        SchemaCase{"TextValues", "FeatureID MEDIUMINT, TSTypeID MEDIUMINT, TSDateTime DATE, TSValue TEXT(4)", kFeatureId},
        SchemaCase{"SingleValues", "FeatureID MEDIUMINT, TSTypeID MEDIUMINT, TSDateTime DATE, TSValue FLOAT", kFeatureId},
        SchemaCase{"TextDates", "FeatureID MEDIUMINT, TSTypeID MEDIUMINT, TSDateTime TEXT, TSValue REAL", kFeatureId},
        SchemaCase{"NumberDates", "FeatureID MEDIUMINT, TSTypeID MEDIUMINT, TSDateTime MEDIUMINT, TSValue REAL",
                   kFeatureId, true},
        SchemaCase{"SmallIntegers", "FeatureID SMALLINT, TSTypeID SMALLINT, TSDateTime DATE, TSValue REAL", kFeatureId},
        SchemaCase{"FeatureBeyondSmallInteger", "FeatureID SMALLINT, TSTypeID MEDIUMINT, TSDateTime DATE, TSValue REAL",
                   40000, true},
        SchemaCase{"OtherNumberFields", "FeatureID REAL, TSTypeID TEXT, TSDateTime DATE, TSValue REAL", kFeatureId}),
    [](const ::testing::TestParamInfo<SchemaCase>& test) { return test.param.name; });

// The routine sets the flag on failure but does not clear it, so a caller can pass one flag
// through several gages. The second call appends to the same table, hence two rows.
TEST_F(PopulateTest, LeavesTheFlagAsItCameWhenAllGoesWell) {
    EXPECT_TRUE(populate({line("1998-01-01", "123")}, true));
    EXPECT_FALSE(populate({line("1998-01-02", "124")}, false));
    EXPECT_EQ(rows().size(), 2u);
}

// A value field of another type than double gets the text itself, for the geodatabase to
// convert: a text field keeps words, a long integer field refuses them.
TEST_F(PopulateTest, AValueFieldOfAnotherTypeGetsTheText) {
    auto workspace = newAccessWorkspaceFactory()->openFromFile(folder() + "/Flows.mdb");
    auto texts = makeTable(*workspace, "Texts",
                           {field("FeatureID", FieldType::Integer), field("TSTypeID", FieldType::Integer),
                            field("TSDateTime", FieldType::Date), field("Flow", FieldType::String)});
    bool flag = false;
    PopulateDURVSFTable(texts, kFeatureId, kTypeId, 1, 2, 3, 4, {line("1998-01-01", "Ice"), line("1998-01-02", "1.50")},
                        flag, nullptr);
    EXPECT_FALSE(flag);
    // "1.50" keeps its last zero, which shows that the text was not turned into a number on the
    // way.
    EXPECT_THAT(rows("Texts"), ElementsAre("101|7|1998-01-01|Ice", "101|7|1998-01-02|1.50"));
    EXPECT_THAT(shown(), IsEmpty());
}

// The code column of each line goes to the code field as it stands; an empty one is Null.
TEST_F(PopulateTest, ATableWithCodesKeepsEachDaysCode) {
    // The fourth argument asks for the code field, which comes last, at index 5, after OBJECTID
    // and the four standard fields.
    table_ = MakeTSTable("Coded", folder(), "Flows", true);
    ASSERT_NE(table_, nullptr);
    const Fields fields = table_->fields();
    ASSERT_EQ(fields.fieldCount(), 6);
    EXPECT_EQ(fields.field(5).name, "TSCode");
    EXPECT_EQ(fields.field(5).type, FieldType::String);
    EXPECT_EQ(findCodeField(fields), 5);
    bool flag = false;
    // In the third line "Ice" stands in both the value and the code column: the value has no
    // number, the code is kept, and the extra column "more" is ignored. The fourth line ends right
    // after its tab, so its code is empty.
    PopulateDURVSFTable(table_, kFeatureId, kTypeId, 1, 2, 3, 4,
                        {"USGS\t01646500\t1998-01-01\t123\tA", "USGS\t01646500\t1998-01-02\t124\tP:e",
                         "USGS\t01646500\t1998-01-03\tIce\tIce\tmore", "USGS\t01646500\t1998-01-04\t9\t"},
                        flag, nullptr, nullptr, 5);
    EXPECT_FALSE(flag);
    std::vector<std::string> codes;
    // Null is written out as a word here, since valueText alone would not tell it from an empty
    // text.
    auto cursor = OpenMdbTable(folder(), "Flows", "Coded")->search();
    while (auto row = cursor->nextRow()) codes.push_back(isNull(row->value(5)) ? "Null" : valueText(row->value(5)));
    EXPECT_THAT(codes, ElementsAre("A", "P:e", "Ice", "Null"));
}

// The name is matched without regard to case, but the field must also be of type String. -1 means
// that the table keeps no codes.
TEST_F(PopulateTest, OnlyATextFieldNamedTSCodeKeepsCodes) {
    EXPECT_EQ(findCodeField(Fields({field("OBJECTID", FieldType::OID), field("tscode", FieldType::String)})), 1);
    EXPECT_EQ(findCodeField(Fields({field("OBJECTID", FieldType::OID), field("TSCode", FieldType::Integer)})), -1);
    EXPECT_EQ(findCodeField(Fields({field("OBJECTID", FieldType::OID), field("Code", FieldType::String)})), -1);
}

// "45" converts to an integer and is stored; "Ice" does not, and the line after it is no longer
// written. The failure comes when the value is set, stage 10, before the row reaches its store.
TEST_F(PopulateTest, AValueFieldRefusingTheTextFailsAtStage10) {
    auto workspace = newAccessWorkspaceFactory()->openFromFile(folder() + "/Flows.mdb");
    auto longs = makeTable(*workspace, "Longs",
                           {field("FeatureID", FieldType::Integer), field("TSTypeID", FieldType::Integer),
                            field("TSDateTime", FieldType::Date), field("Flow", FieldType::Integer)});
    bool flag = false;
    PopulateDURVSFTable(longs, kFeatureId, kTypeId, 1, 2, 3, 4,
                        {line("1998-01-01", "45"), line("1998-01-02", "Ice"), line("1998-01-03", "46")}, flag,
                        nullptr);
    EXPECT_TRUE(flag);
    EXPECT_THAT(rows("Longs"), ElementsAre("101|7|1998-01-01|45"));
    EXPECT_EQ(committedRows("Longs"), 1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "PopulateDURVSFTable");
    EXPECT_THAT(shown()[0].text, EndsWith("\r\nPopTable S.10"));
}

TEST_F(PopulateTest, ARowTheGeodatabaseRefusesAtItsStoreFailsAtStage11) {
    // An existing table with a rule of its own: the refused row is the one reported, and the
    // rows before it stay.
    {
        // Made by plain SQL because the CHECK rule is not something makeTable's field list
        // expresses. The block closes this connection before the table is opened through the host.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((folder() + "/Flows.mdb").c_str(), &raw), SQLITE_OK);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
        ASSERT_EQ(sqlite3_exec(raw,
                               "CREATE TABLE Capped (OBJECTID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, FeatureID "
                               "MEDIUMINT, TSTypeID MEDIUMINT, TSDateTime DATE, TSValue REAL CHECK (TSValue < 1000))",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    auto capped = OpenMdbTable(folder(), "Flows", "Capped");
    ASSERT_NE(capped, nullptr);
    bool flag = false;
    // 5000 breaks the rule TSValue < 1000. It is a valid double, so setting the value succeeds and
    // the refusal comes at the store, which is stage 11 and not 10. The third line would be
    // allowed but is not reached.
    PopulateDURVSFTable(capped, kFeatureId, kTypeId, 1, 2, 3, 4,
                        {line("1998-01-01", "123"), line("1998-01-02", "5000"), line("1998-01-03", "7")}, flag,
                        nullptr);
    EXPECT_TRUE(flag);
    EXPECT_THAT(rows("Capped"), ElementsAre("101|7|1998-01-01|123"));
    EXPECT_EQ(committedRows("Capped"), 1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_THAT(shown()[0].text, EndsWith("\r\nPopTable S.11"));
}

// A table whose commit is lost the way a database server's is: nothing of the gage is kept.
class LostCommitTable final : public ITable {
public:
    // Passes everything but flush() on to a real table, so rows are created and written as usual
    // and only the commit fails, with the given error number.
    LostCommitTable(std::shared_ptr<ITable> table, int number) : table_(std::move(table)), number_(number) {}
    std::string name() const override { return table_->name(); }
    std::string workspacePathName() const override { return table_->workspacePathName(); }
    Fields fields() const override { return table_->fields(); }
    std::unique_ptr<ICursor> search() override { return table_->search(); }
    std::int64_t rowCount() override { return table_->rowCount(); }
    std::unique_ptr<IRow> createRow() override { return table_->createRow(); }
    std::unique_ptr<IRowWriter> createRowWriter() override { return table_->createRowWriter(); }
    void flush() override { throw HostError(number_, "Cannot commit the rows: the connection was lost."); }

private:
    std::shared_ptr<ITable> table_;
    int number_;
};

// For these two errors the routine must report no stored rows, although both lines had been
// written before the flush.
TEST_F(PopulateTest, RowsWhoseCommitWasLostAreNotCountedAsStored) {
    for (const int number : {err::GdbConnection, err::GdbRolledBack}) {
        // A table of its own for each error number, so that the second round does not meet the
        // first one's table.
        auto lost = std::make_shared<LostCommitTable>(MakeTSTable("Lost" + std::to_string(number), folder(), "Flows"),
                                                      number);
        bool flag = false;
        // Starts at -1, so the 0 expected below must have been written by the routine.
        std::int64_t stored = -1;
        PopulateDURVSFTable(lost, kFeatureId, kTypeId, 1, 2, 3, 4, {line("1998-01-01", "1"), line("1998-01-02", "2")},
                            flag, nullptr, &stored);
        EXPECT_TRUE(flag);
        EXPECT_EQ(stored, 0) << number;
    }
}

TEST_F(PopulateTest, AValueIndexOutsideTheTableFailsAtStage10) {
    table_ = MakeTSTable("Daily", folder(), "Flows");
    bool flag = false;
    // Index 9 is outside the table: even one with a code field has only the indexes 0 to 5.
    PopulateDURVSFTable(table_, kFeatureId, kTypeId, 1, 2, 3, 9, {line("1998-01-01", "45")}, flag, nullptr);
    EXPECT_TRUE(flag);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_THAT(shown()[0].text, EndsWith("\r\nPopTable S.10"));
}

// Passes an application too, so the failure is reported as a message even when a progress dialog
// could be shown.
TEST_F(PopulateTest, NoTableFailsAtStage1) {
    bool flag = false;
    PopulateDURVSFTable(nullptr, kFeatureId, kTypeId, 1, 2, 3, 4, {line("1998-01-01", "45")}, flag, app_);
    EXPECT_TRUE(flag);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "PopulateDURVSFTable");
    EXPECT_THAT(shown()[0].text, EndsWith("\r\nPopTable S.1"));
}

// All lines carry the same date and differ in value, 0 to count - 1. The tests that use it count
// rows and do not look at dates.
DataLines days(int count) {
    DataLines lines;
    for (int i = 0; i < count; ++i) lines.push_back(line("1998-01-01", std::to_string(i)));
    return lines;
}

// Up to 100 lines, each record from the second on is announced, which makes 99 descriptions for
// 100 lines. The dialog must be fully set up before it is shown and hidden at the very end.
TEST_F(PopulateTest, A100LineGageShowsRecords2To100) {
    populate(days(100), false, app_);
    std::vector<std::string> expected;
    for (int i = 2; i <= 100; ++i) expected.push_back("Writing Record " + std::to_string(i) + " of 100");
    EXPECT_EQ(host().descriptions(), expected);
    const auto& events = host().dialogEvents;
    // Stops the test here if there are too few events, since the range of six taken below would
    // otherwise run past the end.
    ASSERT_GE(events.size(), 7u);
    EXPECT_THAT(std::vector<std::string>(events.begin(), events.begin() + 6),
                ElementsAre("range 0 100", "position 0", "animation 0", "cancel enabled",
                            "title Writing Records to Daily", "show"));
    EXPECT_EQ(events.back(), "hide");
    EXPECT_EQ(rows().size(), 100u);
}

// Above 100 lines only every 25th step is announced: records 26, 51, 76 and 101, each one more
// than a multiple of 25. The cancel question is still asked for each of the 101 lines.
TEST_F(PopulateTest, A101LineGageShowsEvery25thRecord) {
    populate(days(101), false, app_);
    EXPECT_THAT(host().descriptions(), ElementsAre("Writing Record 26 of 101", "Writing Record 51 of 101",
                                                   "Writing Record 76 of 101", "Writing Record 101 of 101"));
    EXPECT_EQ(host().questions, 101);
}

// The dialog object is created all the same; it is just not shown. No lines is not an error, so
// the flag stays false.
TEST_F(PopulateTest, AnEmptyCollectionNeverShowsTheDialog) {
    EXPECT_FALSE(populate({}, false, app_));
    EXPECT_EQ(host().dialogsCreated, 1);
    EXPECT_THAT(host().dialogEvents, ::testing::Not(::testing::Contains("show")));
}

// The tracker says "go on" three times and "stop" at the fourth question, which comes before the
// fourth line is stored: three rows remain, and they are committed. A cancel is reported through
// g_blnCancel, not through the error flag or a message.
TEST_F(PopulateTest, ACancelKeepsTheRowsStoredBeforeIt) {
    host().cancelAfter = 3;
    const bool flag = populate(days(5), false, app_);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(g_blnCancel);
    EXPECT_THAT(shown(), IsEmpty());
    EXPECT_EQ(committedRows(), 3);
    EXPECT_EQ(host().dialogEvents.back(), "hide");
}

// Without an application the cancel tracker is still created and asked once per line, so a cancel
// does not depend on the dialog.
TEST_F(PopulateTest, WithoutAnApplicationNoDialogAndTheSameRows) {
    populate(days(30));
    EXPECT_EQ(host().dialogsCreated, 0);
    EXPECT_EQ(host().trackersCreated, 1);
    EXPECT_EQ(host().questions, 30);
    EXPECT_EQ(committedRows(), 30);
}

}  // namespace
}  // namespace durv
