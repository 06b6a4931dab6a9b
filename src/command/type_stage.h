// The time series type stage: once per run, before the first download, registers the series
// the run asks for (daily streamflow in cfs unless chosen otherwise) in the geodatabase's
// TSType table and learns its identifier.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gis/host.h"
#include "gis/modUtilsGeneral.h"
#include "retrieval/series_choice.h"

namespace durv {

// The identifier every row of the run carries (0 when the geodatabase has no usable TSType
// table, or the time series table is itself named TSType), or std::nullopt when the user
// gave an empty answer and the run is to end. Records its step codes in `step`; failures
// of the host reach the caller, which reports them under the step code recorded last.
// `proposal` replaces the smallest free identifier as the question's default answer (an update
// run proposes the identifier its table's last recorded run used); with `ask` false it is taken
// without the question (a repeated run).
struct TypeChoice {
    std::optional<std::int32_t> proposal;
    bool ask = true;
    bool registerType = true;  // false (a dry run): asks as always, adds no row and no table to the map
    SeriesChoice series;       // the row's variable, units and codes
    // A row of the type table with the series' Variable and Units becomes the proposal (when
    // there is no `proposal`), so that a series chosen again is filed under its row.
    bool proposeSameKind = false;
};
std::optional<std::int32_t> RunTypeStage(const std::string& folder, const std::string& databaseName,
                                         const std::string& tableName, IMap* focusMap, std::string& step,
                                         const TypeChoice& choice = {});

// The smallest positive identifier whose decimal text is not a key of the known ones.
std::int32_t proposeTypeId(const KeyedCollection& known);

}  // namespace durv
