// The time series type table, the time series table and its population.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gis/host.h"
#include "timeseries/modUSGSData.h"

namespace durv {

bool GetTSTypeFields(const std::string& folder, const std::string& databaseName, const std::string& tableName,
                     int& tsTypeIdIndex, int& variableIndex, int& unitsIndex, int& isRegularIndex,
                     int& tsIntervalIndex, int& dataTypeIndex, int& originIndex);

// With `withCodes`, the table gets a sixth field, the text field TSCode, for the day's code;
// with `withTime`, TSDateTime holds a date and time of day in UTC (a table of continuous
// readings) instead of a day.
std::shared_ptr<ITable> MakeTSTable(const std::string& tableName, const std::string& folder,
                                    const std::string& databaseName, bool withCodes = false, bool withTime = false);

bool GetTSFields(const std::string& folder, const std::string& databaseName, const std::string& tableName,
                 int& featureIdIndex, int& typeIndex, int& dateIndex, int& valueIndex);
// The same check of a table's fields already read (a table of any target kind).
bool findTSFields(const Fields& fields, int& featureIdIndex, int& typeIndex, int& dateIndex, int& valueIndex);

// The field that keeps the day's code: TSCode, a text field; -1 when the table has none.
inline constexpr const char* kCodeFieldName = "TSCode";
int findCodeField(const Fields& fields);

// `codeIndex`: the field that gets each line's code column (see findCodeField), or -1.
void PopulateDURVSFTable(const std::shared_ptr<ITable>& table, std::int32_t featureId, std::int32_t tsTypeId,
                         int featureIdIndex, int typeIndex, int dateIndex, int valueIndex, const DataLines& lines,
                         bool& errorFlag, const std::shared_ptr<IApplication>& app,
                         std::int64_t* rowsStored = nullptr,  // out: the rows the table took
                         int codeIndex = -1);

}  // namespace durv
