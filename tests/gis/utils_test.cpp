// The value, date, collection and table utilities, case by case.
#include <gtest/gtest.h>

#include <fstream>

#include "gis/filesystem.h"
#include "gis/modUtilsGeneral.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/gdal/install.h"
#include "services/services_scope.h"
#include "support/temp_dir.h"

namespace durv {
namespace {

// Day before month, in the order of the arguments of IsValidDate, whereas the failure message
// prints month/day/year. CompareCase below puts the month first, so take care when copying values
// from one to the other.
struct DateCase {
    std::int16_t day, month, year;
    bool valid;
};

class IsValidDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(IsValidDateTest, Gregorian) {
    const DateCase& c = GetParam();
    EXPECT_EQ(IsValidDate(c.day, c.month, c.year), c.valid) << c.month << "/" << c.day << "/" << c.year;
}

// Covers the century rule: 1900 is divisible by 100 but not by 400 and has no February 29, while
// 1600 and 2000 have one. Years start at 1, so 0 and -5 are refused, and 32767, the largest 16-bit
// value, is accepted. Zero and negative days or months are refused as well.
INSTANTIATE_TEST_SUITE_P(Dates, IsValidDateTest,
                         ::testing::Values(DateCase{29, 2, 2000, true}, DateCase{29, 2, 2004, true},
                                           DateCase{29, 2, 1900, false}, DateCase{29, 2, 2001, false},
                                           DateCase{28, 2, 1900, true}, DateCase{29, 2, 1600, true},
                                           DateCase{31, 4, 2001, false}, DateCase{30, 4, 2001, true},
                                           DateCase{31, 12, 2001, true}, DateCase{32, 1, 2001, false},
                                           DateCase{0, 1, 2000, false}, DateCase{1, 0, 2000, false},
                                           DateCase{1, 13, 2000, false}, DateCase{1, 1, 0, false},
                                           DateCase{1, 1, -5, false}, DateCase{-1, 1, 2000, false},
                                           DateCase{1, 1, 32767, true}));

// Two dates, each as month, day, year, and the sign expected: -1 when the first is earlier, 0 when
// they are equal, 1 when it is later.
struct CompareCase {
    std::int16_t m1, d1, y1, m2, d2, y2;
    std::int16_t expected;
};

class CompareDatesTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareDatesTest, OrdersByYearMonthDay) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(CompareDates(c.m1, c.d1, c.y1, c.m2, c.d2, c.y2), c.expected);
}

// The year decides first, then the month, then the day: February 1 comes after January 31 although
// 1 is less than 31, and December 31, 2001 comes before January 1, 2002. Impossible dates are
// compared by the same rule, so month 13 follows month 12.
INSTANTIATE_TEST_SUITE_P(Dates, CompareDatesTest,
                         ::testing::Values(CompareCase{5, 6, 2001, 5, 6, 2001, 0},
                                           CompareCase{12, 31, 2001, 1, 1, 2002, -1},
                                           CompareCase{2, 1, 1998, 1, 31, 1998, 1},
                                           CompareCase{1, 1, 2002, 12, 31, 2001, 1},
                                           CompareCase{3, 1, 2000, 3, 2, 2000, -1},
                                           CompareCase{-1, 40, 2000, 1, 1, 2000, -1},  // signed, unchecked
                                           CompareCase{13, 1, 2000, 12, 31, 2000, 1}));

// The text to test, the name of the type, and whether the text is accepted as that type.
struct TypeCase {
    std::string text, type;
    bool fits;
};

class IsValueOfTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(IsValueOfTypeTest, Fits) {
    const TypeCase& c = GetParam();
    EXPECT_EQ(IsValueOfType(c.text, c.type), c.fits) << "\"" << c.text << "\" as " << c.type;
}

// "integer" means a whole number of 16 bits, from -32768 to 32767. The value counts more than the
// notation, so "12.0" and "1e2" pass, yet "12." does not. "byte" and "long" ask only for a number:
// 300 and 1.5 pass as byte. Type names ignore letter case, and a name that is not known, such as
// "string", or an empty one gives false even for "5".
INSTANTIATE_TEST_SUITE_P(
    Values, IsValueOfTypeTest,
    ::testing::Values(TypeCase{"123", "integer", true}, TypeCase{"-32768", "integer", true},
                      TypeCase{"32767", "integer", true}, TypeCase{"32768", "integer", false},
                      TypeCase{"-32769", "integer", false}, TypeCase{"12.5", "integer", false},
                      TypeCase{"12.", "integer", false}, TypeCase{"12.0", "integer", true},
                      TypeCase{"5", "INTEGER", true}, TypeCase{"", "integer", false},
                      TypeCase{" 7 ", "integer", true}, TypeCase{"1e2", "integer", true},
                      TypeCase{"abc", "integer", false}, TypeCase{"300", "byte", true}, TypeCase{"1.5", "byte", true},
                      TypeCase{"x", "byte", false}, TypeCase{"1.5", "long", true}, TypeCase{"-2.5e10", "Double", true},
                      TypeCase{"", "double", false}, TypeCase{"2001-12-31", "date", true},
                      TypeCase{"12/31/2001", "Date", true}, TypeCase{"2/30/2001", "date", false},
                      TypeCase{"hello", "date", false}, TypeCase{"5", "string", false}, TypeCase{"5", "", false}));

struct NumberCase {
    std::string text;
    bool numeric;
};

class IsNumericTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(IsNumericTest, CoreNotation) {
    EXPECT_EQ(IsNumeric(GetParam().text), GetParam().numeric) << "\"" << GetParam().text << "\"";
}

// Spaces around the number, a sign, and digits on just one side of the point are allowed, so "-.5"
// and "5." pass while "." alone does not. An exponent needs digits both before and after the e.
// The comma is no decimal sign, and 1e999 fails because it is too large for a double, although its
// notation is correct.
INSTANTIATE_TEST_SUITE_P(Values, IsNumericTest,
                         ::testing::Values(NumberCase{" 12 ", true}, NumberCase{"+1.5e3", true}, NumberCase{"-.5", true},
                                           NumberCase{"5.", true}, NumberCase{"1E-2", true}, NumberCase{"", false},
                                           NumberCase{"  ", false}, NumberCase{"1,5", false}, NumberCase{"e5", false},
                                           NumberCase{"1e", false}, NumberCase{"--1", false}, NumberCase{".", false},
                                           NumberCase{"1.2.3", false}, NumberCase{"1e999", false},
                                           NumberCase{"12abc", false}));

// The value may be text, an integer, a double, a date or null, as a table field could deliver it.
struct LongCase {
    Value value;
    bool isLong;
};

class IsLongIntegerTest : public ::testing::TestWithParam<LongCase> {};

TEST_P(IsLongIntegerTest, WholeNumberIn32Bits) {
    // A failing case prints its value through valueText, since the value can be of several kinds.
    EXPECT_EQ(IsLongInteger(GetParam().value), GetParam().isLong) << valueText(GetParam().value);
}

// The limits are tested on both kinds of edge: 2147483647 and -2147483648 pass, and 2147483648 is
// one too many. A whole value in decimal form passes both as the text "12.0" and as the double
// 3.0. Null, empty text and a date give false instead of an error.
INSTANTIATE_TEST_SUITE_P(
    Values, IsLongIntegerTest,
    ::testing::Values(LongCase{std::string("123"), true}, LongCase{std::string("12.5"), false},
                      LongCase{std::string("12.0"), true}, LongCase{std::string(""), false},
                      LongCase{std::string("abc"), false}, LongCase{std::string("2147483647"), true},
                      LongCase{std::string("-2147483648"), true}, LongCase{std::string("2147483648"), false},
                      LongCase{std::int32_t{5}, true}, LongCase{std::int16_t{-5}, true}, LongCase{3.0, true},
                      LongCase{3.5, false}, LongCase{Null{}, false}, LongCase{Date{2000, 1, 1}, false}));

TEST(CollectionHasKeyTest, FindsOnlyStoredKeys) {
    KeyedCollection collection;
    EXPECT_FALSE(CollectionHasKey(collection, "1"));
    collection["1"] = std::int32_t{1};
    EXPECT_TRUE(CollectionHasKey(collection, "1"));
    EXPECT_FALSE(CollectionHasKey(collection, "2"));
    // An empty key is treated like any other key that was not stored.
    EXPECT_FALSE(CollectionHasKey(collection, ""));
}

// Prepares one geodatabase that can be opened, Gages.mdb with the table TSType, and one file with
// the same extension that cannot, Old.mdb.
class TableLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::gdal::installGdalHost();
        Fields fields({{"OBJECTID", FieldType::OID, {}, 0}, {"Name", FieldType::String, {}, 0}});
        // The factory, the workspace and the table are all temporaries, so the fixture keeps no
        // handle on the file while the tests open it by name.
        platform::geopackage::GeodatabaseFactory().create(folder(), "Gages")->createTable("TSType", fields);
        std::string jet(512, '\0');
        // The length 19 is given explicitly, 4 bytes and the 15 characters of the text. Without it
        // the string would end at its first byte, which is zero.
        jet.replace(0, 19, std::string("\x00\x01\x00\x00Standard Jet DB", 19));
        // Binary mode keeps the bytes as they are on every platform, and the stream closes at the
        // end of the statement.
        std::ofstream(dir.file("Old.mdb"), std::ios::binary) << jet;
    }
    std::string folder() const { return dir.path().string(); }
    ServicesScope services;
    test::TempDir dir;
};

TEST_F(TableLookupTest, OpensOnlyExistingTablesOfGeodatabases) {
    // The database is named without its extension. A missing table, file or folder, a file in
    // another format and an empty name all have to give a plain no; an exception from any of them
    // would fail the test.
    struct Case {
        std::string folder, database, table;
        bool exists;
    } cases[] = {
        {folder(), "Gages", "TSType", true},
        {folder(), "Gages", "tstype", true},  // the geodatabase compares names without letter case
        {folder(), "Gages", "Missing", false},
        {folder(), "Nothing", "TSType", false},
        {folder() + "/no/such/folder", "Gages", "TSType", false},
        {folder(), "Old", "TSType", false},
        {folder(), "", "TSType", false},
        {folder(), "Gages", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TableExists(c.folder, c.database, c.table), c.exists) << c.database << "/" << c.table;
        auto table = OpenMdbTable(c.folder, c.database, c.table);
        // Both functions have to agree: a table is returned exactly where TableExists says yes,
        // and null otherwise.
        EXPECT_EQ(table != nullptr, c.exists) << c.database << "/" << c.table;
        if (table) {
            // The path is built from the folder, the database name and ".mdb", which also shows
            // where the extension is added.
            EXPECT_EQ(table->workspacePathName(), joinPath(c.folder, c.database + ".mdb"));
        }
    }
}

TEST_F(TableLookupTest, WithoutAFactoryTheAnswerIsFalse) {
    // Removed only after SetUp has made the geodatabase. The table asked for does exist, so the
    // answer false comes from the missing factory alone.
    hostServices().workspaceFactory = nullptr;
    EXPECT_FALSE(TableExists(folder(), "Gages", "TSType"));
    EXPECT_EQ(OpenMdbTable(folder(), "Gages", "TSType"), nullptr);
    // Installs the host again, so that the null factory does not outlast the checks.
    platform::gdal::installGdalHost();
}

}  // namespace
}  // namespace durv
