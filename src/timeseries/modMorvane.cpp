// The time series table: its creation with the standard schema and the checks of an
// existing time series table and type table.
#include "timeseries/modMorvane.h"

#include <array>
#include <string_view>

#include "gis/filesystem.h"
#include "timeseries/required_fields.h"
#include "timeseries/step_failure.h"

namespace durv {

namespace {

// Creates time series tables in a geodatabase and looks up the field positions of existing time
// series and type tables. The lookups pass a list of required fields to findRequiredFields and
// hand out the positions in list order, so the order of the entries and the assignments further
// down must change together. MakeTSTable reports a failure itself and returns null, while
// GetTSFields and GetTSTypeFields let a failure to open the table reach the caller.
constexpr std::array<RequiredField, 4> kTimeSeriesFields{{
    {"FeatureID", FieldType::Integer},
    {"TSTypeID", FieldType::Integer},
    {"TSDateTime", FieldType::Date},
    {"TSValue", FieldType::Double},
}};
constexpr int kTimeSeriesMinimumFields = 5;  // the object identifier field counted

// GetTSTypeFields assigns its results by position in this list, [0] for TSTypeID to [6] for
// Origin.
constexpr std::array<RequiredField, 7> kTypeFields{{
    {"TSTypeID", FieldType::Integer},
    {"Variable", FieldType::String},
    {"Units", FieldType::String},
    {"IsRegular", FieldType::Integer},
    {"TSInterval", FieldType::Integer},
    {"DataType", FieldType::Integer},
    {"Origin", FieldType::Integer},
}};
// The seven fields above and the object identifier field.
constexpr int kTypeMinimumFields = 8;

std::string geodatabasePath(const std::string& folder, const std::string& databaseName) {
    return geodatabaseFilePath(folder, databaseName);
}

Field newField(std::string name, FieldType type, std::string alias = {}) {
    Field field;
    field.name = std::move(name);
    field.type = type;
    field.alias = std::move(alias);
    return field;
}

// The field list of a geodatabase table; failures reach the caller.
Fields tableFields(const std::string& folder, const std::string& databaseName, const std::string& tableName) {
    auto factory = newAccessWorkspaceFactory();
    auto workspace = factory->openFromFile(geodatabasePath(folder, databaseName));
    // The list is returned by value, because the factory and the workspace are local and go away
    // with this call.
    return workspace->openTable(tableName)->fields();
}

}  // namespace

// An empty name, folder or database name gives null without any report; a failure in a later stage
// also gives null, but is reported first. A caller has to test the result in both cases.
std::shared_ptr<ITable> MakeTSTable(const std::string& tableName, const std::string& folder,
                                    const std::string& databaseName, bool withCodes, bool withTime) {
    if (tableName.empty() || folder.empty() || databaseName.empty()) return nullptr;

    // Only the stages that can fail record their code; "2", "7", "9", "11" and "12" merely
    // prepare locals, and the message always names the last code recorded.
    std::string_view step;
    try {
        // Each code is recorded before its stage runs, so a failure to open the database is
        // reported with "6" and one in createTable with "13".
        step = "1";
        auto factory = newAccessWorkspaceFactory();
        step = "6";
        auto workspace = factory->openFromFile(geodatabasePath(folder, databaseName));
        step = "8";
        // The data fields keep the host's defaults: no alias, length or anything else of their own.
        std::array<Field, 5> schema{
            newField("OBJECTID", FieldType::OID, "OBJECTID"), newField("FeatureID", FieldType::Integer),
            newField("TSTypeID", FieldType::Integer),         newField("TSDateTime", FieldType::Date),
            newField("TSValue", FieldType::Double),
        };
        // Position 3 is TSDateTime in the list above; a field inserted before it would move the
        // flag to the wrong field.
        schema[3].withTime = withTime;
        step = "10";
        Fields fields;
        // The fields are moved out, so schema must not be read after this loop.
        for (auto& field : schema) fields.addField(std::move(field));
        // Added last, so the five standard fields keep the same order with or without codes.
        if (withCodes) fields.addField(newField(kCodeFieldName, FieldType::String));
        step = "13";
        return workspace->createTable(tableName, fields, {}, {}, {});
    } catch (...) {
        // Reached for an exception of any type from the stages above, not only a HostError.
        reportStepFailure(caughtFailure(), "MakeTable S.", step, "MakeTSTable");
        return nullptr;
    }
}

bool GetTSFields(const std::string& folder, const std::string& databaseName, const std::string& tableName,
                 int& featureIdIndex, int& typeIndex, int& dateIndex, int& valueIndex) {
    return findTSFields(tableFields(folder, databaseName, tableName), featureIdIndex, typeIndex, dateIndex, valueIndex);
}

// Works on a field list already at hand, without opening the table. On false the four indexes are
// left untouched, so the caller must not use them then.
bool findTSFields(const Fields& fields, int& featureIdIndex, int& typeIndex, int& dateIndex, int& valueIndex) {
    const auto found = findRequiredFields(fields, kTimeSeriesFields, kTimeSeriesMinimumFields);
    if (!found) return false;
    featureIdIndex = (*found)[0];
    typeIndex = (*found)[1];
    dateIndex = (*found)[2];
    valueIndex = (*found)[3];
    return true;
}

int findCodeField(const Fields& fields) {
    const int index = fields.findField(kCodeFieldName);
    // A field with the right name but another type counts as absent. The index is tested first, so
    // that field() is not asked for a negative position.
    return index >= 0 && fields.field(index).type == FieldType::String ? index : -1;
}

bool GetTSTypeFields(const std::string& folder, const std::string& databaseName, const std::string& tableName,
                     int& tsTypeIdIndex, int& variableIndex, int& unitsIndex, int& isRegularIndex,
                     int& tsIntervalIndex, int& dataTypeIndex, int& originIndex) {
    // As in findTSFields, the output indexes are written only when findRequiredFields gives a
    // result.
    const auto found = findRequiredFields(tableFields(folder, databaseName, tableName), kTypeFields, kTypeMinimumFields);
    if (!found) return false;
    tsTypeIdIndex = (*found)[0];
    variableIndex = (*found)[1];
    unitsIndex = (*found)[2];
    isRegularIndex = (*found)[3];
    tsIntervalIndex = (*found)[4];
    dataTypeIndex = (*found)[5];
    originIndex = (*found)[6];
    return true;
}

}  // namespace durv
