// The time series table's creation and the field checks of time series and type tables,
// on real geodatabase files.
#include "timeseries/modMorvane.h"

#include <array>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gis/error.h"
#include "support/fields.h"
#include "timeseries_fixture.h"

namespace durv {
namespace {

using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::Not;

using test::field;

// Checks MakeTSTable, GetTSFields and GetTSTypeFields against geodatabases created in the
// temporary folder. The creation tests make a table and read its schema back, directly and through
// GetTSFields. The schema tests build tables with fields in other orders, of other types or under
// other names, and compare the positions that the checks hand back through their output arguments.
// The two groups report failure differently: MakeTSTable shows a message and returns nothing,
// while the checks answer false for a schema that does not fit and let the error through when a
// table or geodatabase cannot be opened.
class MakeTSTableTest : public test::TimeseriesTest {};

TEST_F(MakeTSTableTest, CreatesTheStandardSchemaThatGetTSFieldsRecognises) {
    makeGeodatabase("Flows");
    const auto table = MakeTSTable("Daily", folder(), "Flows");
    ASSERT_TRUE(table);
    EXPECT_THAT(shown(), IsEmpty());

    const Fields fields = table->fields();
    // Must hold before the loop below asks for fields 0 to 4 by position.
    ASSERT_EQ(fields.fieldCount(), 5);
    const std::array<std::pair<std::string, FieldType>, 5> expected{{{"OBJECTID", FieldType::OID},
                                                                     {"FeatureID", FieldType::Integer},
                                                                     {"TSTypeID", FieldType::Integer},
                                                                     {"TSDateTime", FieldType::Date},
                                                                     {"TSValue", FieldType::Double}}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fields.field(i).name, expected[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(fields.field(i).type, expected[static_cast<std::size_t>(i)].second) << fields.field(i).name;
    }

    // Positions count from 0 and OBJECTID holds position 0, so the four standard fields of a new
    // table come out as 1, 2, 3 and 4.
    int featureId = -1, type = -1, date = -1, value = -1;
    EXPECT_TRUE(GetTSFields(folder(), "Flows", "Daily", featureId, type, date, value));
    EXPECT_EQ(std::vector<int>({featureId, type, date, value}), std::vector<int>({1, 2, 3, 4}));
}

TEST_F(MakeTSTableTest, ATableOfThatNameAlreadyThereFailsAtStage13) {
    makeGeodatabase("Flows");
    // The first creation must succeed without a message, so that the one entry found afterwards
    // belongs to the second call.
    ASSERT_TRUE(MakeTSTable("Daily", folder(), "Flows"));
    EXPECT_FALSE(MakeTSTable("Daily", folder(), "Flows"));
    ASSERT_EQ(shown().size(), 1u);
    // The title names the function, while the stage marker in the text says "MakeTable". The two
    // strings differ and are checked as they are.
    EXPECT_EQ(shown()[0].title, "MakeTSTable");
    EXPECT_THAT(shown()[0].text, EndsWith("\r\nMakeTable S.13"));
    EXPECT_GT(shown()[0].text.size(), std::string("\r\nMakeTable S.13").size()) << "no description";
}

TEST_F(MakeTSTableTest, AMissingGeodatabaseFailsWhereItIsOpened) {
    // Only the folder exists. MakeTSTable does not create the geodatabase but fails at stage 6,
    // earlier than the stage 13 of a duplicate table.
    EXPECT_FALSE(MakeTSTable("Daily", folder(), "Absent"));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "MakeTSTable");
    EXPECT_THAT(shown()[0].text, EndsWith("\r\nMakeTable S.6"));
}

// Names the one argument left blank in a run. The other two stay valid, so each blank has to be
// enough by itself to stop the creation.
enum class EmptyInput { TableName, Folder, DatabaseName };

class MakeTSTableEmptyInput : public test::TimeseriesTest, public ::testing::WithParamInterface<EmptyInput> {};

TEST_P(MakeTSTableEmptyInput, ReturnsNothingAndShowsNothing) {
    // The geodatabase exists and the handle is kept, so that the table names can be read
    // afterwards to show that no "Daily" was made.
    const auto workspace = makeGeodatabase("Flows");
    const EmptyInput empty = GetParam();
    const std::string table = empty == EmptyInput::TableName ? "" : "Daily";
    const std::string where = empty == EmptyInput::Folder ? "" : folder();
    const std::string database = empty == EmptyInput::DatabaseName ? "" : "Flows";
    EXPECT_FALSE(MakeTSTable(table, where, database));
    // A blank argument is a quiet refusal: an empty result without a message, unlike the failures
    // in the tests above.
    EXPECT_THAT(shown(), IsEmpty());
    EXPECT_THAT(workspace->tableNames(), Not(Contains("Daily")));
}

INSTANTIATE_TEST_SUITE_P(Inputs, MakeTSTableEmptyInput,
                         ::testing::Values(EmptyInput::TableName, EmptyInput::Folder, EmptyInput::DatabaseName));

// A table of the listed fields after the object identifier, and the positions a check finds.
struct SchemaCase {
    std::string name;
    std::vector<Field> fields;
    std::vector<int> positions;  // empty: the check answers false
};

void PrintTo(const SchemaCase& c, std::ostream* os) { *os << c.name; }

// No field has a negative position, so finding this value afterwards proves that the check did not
// write to that output.
constexpr int kUnchanged = -7;

class GetTSFieldsSchemas : public test::TimeseriesTest, public ::testing::WithParamInterface<SchemaCase> {};

TEST_P(GetTSFieldsSchemas, FindsTheFourStandardFieldsWithTheirTypes) {
    const SchemaCase& c = GetParam();
    // The workspace and the table are temporaries, released at the end of this statement. The test
    // holds neither of them when the check opens the geodatabase by folder and name.
    makeTable(*makeGeodatabase("Flows"), "Daily", c.fields);
    std::vector<int> out(4, kUnchanged);
    const bool found = GetTSFields(folder(), "Flows", "Daily", out[0], out[1], out[2], out[3]);
    EXPECT_EQ(found, !c.positions.empty());
    // All or nothing: even a table with three fitting fields out of four must leave all four
    // outputs as they were.
    EXPECT_EQ(out, found ? c.positions : std::vector<int>(4, kUnchanged));
}

const Field kFeatureId = field("FeatureID", FieldType::Integer);
const Field kTypeId = field("TSTypeID", FieldType::Integer);
const Field kDateTime = field("TSDateTime", FieldType::Date);
const Field kValue = field("TSValue", FieldType::Double);

// In OtherOrder the table holds value, date, feature and type at 1, 2, 3 and 4. The outputs are
// asked for as feature, type, date and value, which gives 3, 4, 2, 1. In ExtraFields the leading
// Remark takes position 1 and moves the four to 2 through 5. The cases without positions show that
// a related type is not accepted: Single does not pass for Double, nor SmallInteger for Integer.
INSTANTIATE_TEST_SUITE_P(
    Tables, GetTSFieldsSchemas,
    ::testing::Values(
        SchemaCase{"Standard", {kFeatureId, kTypeId, kDateTime, kValue}, {1, 2, 3, 4}},
        SchemaCase{"OtherOrder", {kValue, kDateTime, kFeatureId, kTypeId}, {3, 4, 2, 1}},
        SchemaCase{"ExtraFields",
                   {field("Remark", FieldType::String), kFeatureId, kTypeId, kDateTime, kValue,
                    field("Quality", FieldType::String)},
                   {2, 3, 4, 5}},
        SchemaCase{"SingleValue", {kFeatureId, kTypeId, kDateTime, field("TSValue", FieldType::Single)}, {}},
        SchemaCase{"TextDate", {kFeatureId, kTypeId, field("TSDateTime", FieldType::String), kValue}, {}},
        SchemaCase{"ShortFeatureId", {field("FeatureID", FieldType::SmallInteger), kTypeId, kDateTime, kValue}, {}},
        SchemaCase{"ThreeOfTheNames", {kFeatureId, kTypeId, kDateTime, field("Flow", FieldType::Double)}, {}}),
    [](const ::testing::TestParamInfo<SchemaCase>& test) { return test.param.name; });

class GetTSTypeFieldsSchemas : public test::TimeseriesTest, public ::testing::WithParamInterface<SchemaCase> {};

TEST_P(GetTSTypeFieldsSchemas, FindsTheSevenTypeFieldsWithTheirTypes) {
    const SchemaCase& c = GetParam();
    makeTable(*makeGeodatabase("Flows"), "TSType", c.fields);
    std::vector<int> out(7, kUnchanged);
    const bool found =
        GetTSTypeFields(folder(), "Flows", "TSType", out[0], out[1], out[2], out[3], out[4], out[5], out[6]);
    EXPECT_EQ(found, !c.positions.empty());
    // As with the four-field check, one wrong field leaves all seven outputs untouched.
    EXPECT_EQ(out, found ? c.positions : std::vector<int>(7, kUnchanged));
}

// The type table's fields, with one of them given another name or type.
std::vector<Field> typeFields(const std::string& changed = {}, FieldType type = FieldType::Integer,
                              const std::string& rename = {}) {
    std::vector<Field> fields{field("TSTypeID", FieldType::Integer),  field("Variable", FieldType::String),
                              field("Units", FieldType::String),      field("IsRegular", FieldType::Integer),
                              field("TSInterval", FieldType::Integer), field("DataType", FieldType::Integer),
                              field("Origin", FieldType::Integer)};
    // With the default empty name no field matches, and the list comes back as the standard one.
    for (Field& f : fields)
        if (f.name == changed) {
            // The type is replaced even when only a new name is wanted, so a caller that renames
            // has to pass the field's own type again, as the NoOrigin case does with Integer.
            f.type = type;
            if (!rename.empty()) f.name = rename;
        }
    return fields;
}

// Takes the list by value, so both iterators point into a copy that lives until the result is
// built.
std::vector<Field> reversed(std::vector<Field> fields) { return {fields.rbegin(), fields.rend()}; }

// The extra field goes to the end, which leaves the positions of the seven before it as they were.
std::vector<Field> withRemark(std::vector<Field> fields) {
    fields.push_back(field("Remark", FieldType::String));
    return fields;
}

// Reversing puts TSTypeID at 7 and Origin at 1, hence the falling positions. NoOrigin renames
// Origin to Source and adds Remark, so the table has eight fields besides the object identifier:
// having enough fields does not make up for a missing name.
INSTANTIATE_TEST_SUITE_P(
    Tables, GetTSTypeFieldsSchemas,
    ::testing::Values(
        SchemaCase{"SevenAndTheObjectId", typeFields(), {1, 2, 3, 4, 5, 6, 7}},
        SchemaCase{"OtherOrder", reversed(typeFields()), {7, 6, 5, 4, 3, 2, 1}},
        SchemaCase{"ExtraField", withRemark(typeFields()), {1, 2, 3, 4, 5, 6, 7}},
        SchemaCase{"ShortIsRegular", typeFields("IsRegular", FieldType::SmallInteger), {}},
        SchemaCase{"ShortTSInterval", typeFields("TSInterval", FieldType::SmallInteger), {}},
        SchemaCase{"ShortDataType", typeFields("DataType", FieldType::SmallInteger), {}},
        SchemaCase{"ShortOrigin", typeFields("Origin", FieldType::SmallInteger), {}},
        SchemaCase{"ShortTSTypeID", typeFields("TSTypeID", FieldType::SmallInteger), {}},
        SchemaCase{"NumericVariable", typeFields("Variable", FieldType::Integer), {}},
        SchemaCase{"NumericUnits", typeFields("Units", FieldType::Double), {}},
        SchemaCase{"NoOrigin", withRemark(typeFields("Origin", FieldType::Integer, "Source")), {}}),
    [](const ::testing::TestParamInfo<SchemaCase>& test) { return test.param.name; });

class TableChecksOpenFailures : public test::TimeseriesTest {};

TEST_F(TableChecksOpenFailures, ReachTheCaller) {
    makeGeodatabase("Flows");
    int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0;
    // The three calls fail for different reasons: a table missing from an existing geodatabase, a
    // missing geodatabase, and a missing type table. "Flows" was created without any table.
    EXPECT_THROW(GetTSFields(folder(), "Flows", "Absent", a, b, c, d), HostError);
    EXPECT_THROW(GetTSFields(folder(), "Absent", "Daily", a, b, c, d), HostError);
    EXPECT_THROW(GetTSTypeFields(folder(), "Flows", "TSType", a, b, c, d, e, f, g), HostError);
    // The checks show no message themselves. A caller has to catch HostError if the user is to be
    // told.
    EXPECT_THAT(shown(), IsEmpty());
}

}  // namespace
}  // namespace durv
