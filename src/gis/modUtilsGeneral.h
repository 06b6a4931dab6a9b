// Small routines that find layers and fields in the map, open cursors over the gages, tell
// whether a table is shown already, open tables of a personal geodatabase, and test the
// values and dates a user types.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "gis/host.h"

namespace durv {

// The run's keyed collection: items under text keys.
using KeyedCollection = std::map<std::string, Value>;

// Map, layer and field utilities; failures reach the caller.
std::shared_ptr<IFeatureLayer> FindLayerByName(const std::string& name);
int FindFieldIndex(const ITable& table, const std::string& name);
void OpenLayerCursor(ILayer& layer, std::unique_ptr<ICursor>& cursor, std::int64_t& count, bool& selected);
void OpenLayerCursor(IStandaloneTable& table, std::unique_ptr<ICursor>& cursor, std::int64_t& count, bool& selected);
bool IsTableInMap(IDataset& table, IMap& map);

// Workspace and table utilities; every failure gives false or none.
bool TableExists(const std::string& folder, const std::string& databaseName, const std::string& tableName);
std::shared_ptr<ITable> OpenMdbTable(const std::string& folder, const std::string& databaseName,
                                     const std::string& tableName);
bool CollectionHasKey(const KeyedCollection& collection, const std::string& key);

// Value tests; every failure gives false.
bool IsNumeric(const std::string& text);
bool IsLongInteger(const Value& value);
bool IsValueOfType(const std::string& text, const std::string& typeName);

// Dates as day, month and year numbers.
bool IsValidDate(std::int16_t day, std::int16_t month, std::int16_t year);
std::int16_t CompareDates(std::int16_t month1, std::int16_t day1, std::int16_t year1, std::int16_t month2,
                          std::int16_t day2, std::int16_t year2);

}  // namespace durv
