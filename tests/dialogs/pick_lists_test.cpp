// The default choice rule, the field filter and the numbers typed into the date boxes.
#include <gtest/gtest.h>

#include "dialogs/pick_lists.h"
#include "dialogs/typed_numbers.h"
#include "support/fields.h"

namespace durv {
namespace {

using test::field;

// Tests the rules behind the lists and date boxes directly, without a map or a form. Names go into
// a bare ComboBox, applyDefaultChoice or fillFieldList works on it, and the test reads back the
// entries and the selection. The number tests call toInt16 with text and expect either a value or
// a HostError carrying the matching error number.
struct ChoiceCase {
    const char* label;
    NameList entries;
    NameList preferred;
    int expected;  // selected position; -1 none
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.label; }

class DefaultChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(DefaultChoice, SelectsTheBestPreferredEntry) {
    const auto& c = GetParam();
    ui::ComboBox list("cbo", {});
    for (const auto& e : c.entries) list.addItem(e);
    applyDefaultChoice(list, &c.preferred);
    EXPECT_EQ(list.listIndex(), c.expected);
}

// The order is the ranking, best first. In BestMatchFoundLast, StreamGages at position 1 matches
// the fifth name, but MonitoringPoint at position 3 matches the first, so 3 is selected.
const NameList kLayers = {"MonitoringPoint", "Gages", "Stations", "USGS_Gages", "StreamGages", "HydroJunction"};

// On equal rank the later entry wins: Gages and GAGES match the same name, which gives 1.
// WholeNamesOnly gets its 0 from the fallback, not from a match. Upper-casing turns straße into
// STRASSE, one letter longer, so comparing letter by letter would not find it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultChoice,
    testing::Values(
        ChoiceCase{"EarlierPreferredNameWinsOverListOrder", {"HydroJunction", "gages"}, kLayers, 1},
        ChoiceCase{"LaterEntryOfTheSameBestNameWins", {"Gages", "GAGES", "Rivers"}, kLayers, 1},
        ChoiceCase{"ALaterWorseMatchDoesNotTakeOver", {"Gages", "HydroJunction"}, kLayers, 0},
        ChoiceCase{"NoMatchSelectsTheFirst", {"Rivers", "Basins"}, kLayers, 0},
        ChoiceCase{"WholeNamesOnly", {"Rivers", "Gages2", "MyGages"}, kLayers, 0},
        ChoiceCase{"BestMatchFoundLast", {"A", "StreamGages", "B", "MonitoringPoint"}, kLayers, 3},
        ChoiceCase{"EmptyListHasNoSelection", {}, kLayers, -1},
        ChoiceCase{"UnicodeLettersCompareUpperCased", {"Pegel", "straße"}, {"STRASSE"}, 1},
        ChoiceCase{"AccentedLetters", {"x", "ÉTUDE"}, {"étude"}, 1}),
    [](const testing::TestParamInfo<ChoiceCase>& test) { return std::string(test.param.label); });

// A null pointer stands for no preference and gives the same result as a list without a match.
TEST(DefaultChoice, AbsentPreferenceSelectsTheFirst) {
    ui::ComboBox list("cbo", {});
    list.addItem("a");
    list.addItem("b");
    applyDefaultChoice(list, nullptr);
    EXPECT_EQ(list.listIndex(), 0);
}

// OBJECTID, Area and Code fall out by type, NextDownID and NextDownstream by exact name. Of the
// three that remain, hydroid at position 2 matches HydroID regardless of case.
TEST(FieldList, OffersFittingTypesInFieldOrderWithCaseSensitiveExclusions) {
    Fields fields({field("OBJECTID", FieldType::OID),
                   field("NextDownID", FieldType::Integer),
                   field("nextdownid", FieldType::Integer),
                   field("Name", FieldType::String),
                   field("Area", FieldType::Double),
                   field("Code", FieldType::SmallInteger),
                   field("hydroid", FieldType::Integer),
                   field("NextDownstream", FieldType::String)});
    ui::ComboBox list("cbo", {});
    // An old entry shows that filling replaces the contents instead of adding to them.
    list.addItem("left over");
    const NameList excluded = {"NextDownID", "NextDownstream"};
    const NameList preferred = {"HydroID"};
    fillFieldList(list, fields, {FieldType::Integer, FieldType::String}, &excluded, &preferred);
    EXPECT_EQ(list.items(), (NameList{"nextdownid", "Name", "hydroid"}));
    EXPECT_EQ(list.text(), "hydroid");
}

// A leading zero does not make the text octal, and surrounding blanks are accepted. 32768 is one
// above the largest 16-bit value.
TEST(TypedNumbers, ConvertsToSixteenBitsOrFails) {
    EXPECT_EQ(toInt16("08"), 8);
    EXPECT_EQ(toInt16(" 12.0 "), 12);
    EXPECT_EQ(toInt16("-32768"), -32768);
    EXPECT_EQ(toInt16("2.5"), 2);  // halves to even
    EXPECT_EQ(toInt16("3.5"), 4);
    try {
        toInt16("32768");
        // Reached only if nothing was thrown.
        FAIL() << "no overflow";
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::Overflow);
    }
    try {
        toInt16("x");
        FAIL() << "no type mismatch";
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::TypeMismatch);
    }
}

}  // namespace
}  // namespace durv
