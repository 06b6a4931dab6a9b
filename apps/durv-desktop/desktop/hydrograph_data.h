// The data behind a hydrograph: a time series table's values (TSValue over TSDateTime),
// one series per FeatureID, and the gages' names from the map's gage layer for the legend.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gis/host.h"

namespace durv::desktop {

struct SeriesPoint {
    Date day;
    double value = 0;
};

struct GageSeries {
    std::int32_t featureId = 0;
    std::vector<SeriesPoint> points;  // by date; days without a value left out
};

// Whether the table has the standard FeatureID, TSDateTime and TSValue fields.
bool isTimeSeriesTable(const ITable& table);

// One series per feature ID, in ascending feature ID order. Rows whose feature ID, date or
// value is Null or does not convert are left out. Throws HostError when the table cannot be
// read or is not a time series table.
std::vector<GageSeries> readHydrographs(ITable& table);

// Gage names by feature ID, from the gage layer: the layer and feature ID field the last
// retrieval used when the map still has them, otherwise every point layer with a HydroID or
// FeatureID field. The name is the layer's first text field whose name contains "name"
// (any letter case). Layers whose source cannot be read are passed over. Empty when no
// layer gives names.
std::map<std::int32_t, std::string> gageNames(IMap& map);

// "2001 Potomac River at Point of Rocks MD", or "FeatureID 2001" without a name.
std::string legendLabel(std::int32_t featureId, const std::map<std::int32_t, std::string>& names);

}  // namespace durv::desktop
