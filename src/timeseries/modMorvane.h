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

std::shared_ptr<ITable> MakeTSTable(const std::string& tableName, const std::string& folder,
                                    const std::string& databaseName);

bool GetTSFields(const std::string& folder, const std::string& databaseName, const std::string& tableName,
                 int& featureIdIndex, int& typeIndex, int& dateIndex, int& valueIndex);

void PopulateDURVSFTable(const std::shared_ptr<ITable>& table, std::int32_t featureId, std::int32_t tsTypeId,
                         int featureIdIndex, int typeIndex, int dateIndex, int valueIndex, const DataLines& lines,
                         bool& errorFlag, const std::shared_ptr<IApplication>& app,
                         std::int64_t* rowsStored = nullptr);  // out: the rows the table took

}  // namespace durv
