// The run's reading of the input record and of a gage's values.
#include "command/input_record.h"

#include <gtest/gtest.h>

#include "gis/error.h"

namespace durv {
namespace {

// Gives each test its own copy to change. The dates come as month, day, year, begin date first;
// elements 9 and 11 are the exists flags, and 12 to 15 the field numbers in the order feature ID,
// type, date, value.
std::vector<std::string> record() {
    return {"08", "01", "1998", "12", "31", "2001", "", "/data", "Potomac", "True", "Flow", "False",
            "0", "0", "0", "0"};
}

// The four field numbers differ from one another, so two read in the wrong order would show.
TEST(InputRecord, ReadsTheSixteenTexts) {
    auto in = record();
    in[11] = "True";
    in[12] = "1";
    in[13] = "5";
    in[14] = "3";
    in[15] = "4";
    const InputRecord r = readInputRecord(in);
    EXPECT_EQ(r.beginDate(), "1998-08-01");
    EXPECT_EQ(r.endDate(), "2001-12-31");
    EXPECT_EQ(r.folder, "/data");
    EXPECT_EQ(r.databaseName, "Potomac");
    EXPECT_TRUE(r.databaseExists);
    EXPECT_EQ(r.tableName, "Flow");
    EXPECT_TRUE(r.tableExists);
    EXPECT_EQ((std::array{r.featureIdField, r.typeField, r.dateField, r.valueField}), (std::array{1, 5, 3, 4}));
}

// No century is added: "98" stays "98".
TEST(InputRecord, YearIsUsedAsTyped) {
    auto in = record();
    in[2] = "98";
    EXPECT_EQ(readInputRecord(in).beginDate(), "98-08-01");
}

// The flags are matched by exact case, and a number must be whole: "1.5" is not rounded, and
// 99999999999 exceeds 32 bits.
TEST(InputRecord, TextsThatDoNotConvertAreATypeMismatch) {
    for (auto [index, text] : std::vector<std::pair<int, const char*>>{
             {9, "true"}, {9, ""}, {11, "1"}, {12, "x"}, {13, ""}, {14, "1.5"}, {15, "99999999999"}}) {
        // A fresh record each time leaves just one bad element to cause the error.
        auto in = record();
        in[static_cast<std::size_t>(index)] = text;
        try {
            readInputRecord(in);
            ADD_FAILURE() << "element " << index << " \"" << text << "\" was accepted";
        } catch (const HostError& e) {
            EXPECT_EQ(e.number(), err::TypeMismatch) << index;
        }
    }
}

TEST(InputRecord, TheFourNameFormIsRefused) {
    EXPECT_THROW(readInputRecord({"FeatureID", "TSTypeID", "TSDateTime", "TSValue"}), HostError);
}

// Longer numbers are kept whole, not cut. Empty text becomes eight zeros, so a blank has to be
// caught before the fill.
TEST(SiteNumber, IsZeroFilledToEightCharacters) {
    EXPECT_EQ(zeroFillSiteNumber("1638500"), "01638500");
    EXPECT_EQ(zeroFillSiteNumber("7"), "00000007");
    EXPECT_EQ(zeroFillSiteNumber("01646500"), "01646500");
    EXPECT_EQ(zeroFillSiteNumber("123456789"), "123456789");
    EXPECT_EQ(zeroFillSiteNumber(""), "00000000");
}

// 2.5 and 3.5 together tell this rounding from half-up (3 and 4) and from truncation (2 and 3).
TEST(FeatureId, ConvertsRoundingHalvesToEven) {
    EXPECT_EQ(featureIdFromValue(Value{std::int16_t{7}}), 7);
    EXPECT_EQ(featureIdFromValue(Value{std::int32_t{-2001}}), -2001);
    EXPECT_EQ(featureIdFromValue(Value{2.5}), 2);
    EXPECT_EQ(featureIdFromValue(Value{3.5}), 4);
    EXPECT_EQ(featureIdFromValue(Value{2.6}), 3);
    EXPECT_EQ(featureIdFromValue(Value{std::string(" 2010 ")}), 2010);
}

TEST(FeatureId, ValuesThatDoNotConvertFail) {
    EXPECT_THROW(featureIdFromValue(Value{std::string("HYD-1")}), HostError);
    EXPECT_THROW(featureIdFromValue(Value{3.0e10}), HostError);
    EXPECT_THROW(featureIdFromValue(Value{Date{2001, 1, 1}}), HostError);
}

// C's strtod would take "0x10", "nan" and "inf", and empty text must not turn into ID 0.
TEST(FeatureId, TextIsReadAsADecimalNumberOnly) {
    EXPECT_EQ(featureIdFromValue(Value{std::string("2.01e3")}), 2010);
    for (const char* text : {"0x10", "nan", "inf", "1,000", ""}) {
        try {
            featureIdFromValue(Value{std::string(text)});
            ADD_FAILURE() << '"' << text << "\" converted";
        } catch (const HostError& e) {
            EXPECT_EQ(e.number(), err::TypeMismatch) << text;
        }
    }
}

}  // namespace
}  // namespace durv
