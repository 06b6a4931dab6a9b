// The data behind a hydrograph: a time series table's values (TSValue over TSDateTime, or
// the fields the field dialog would take), one series per FeatureID, and the gages' names from the map's gage layer for the legend.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gis/host.h"
#include "retrieval/series_choice.h"

namespace durv::desktop {

struct SeriesPoint {
    Date day;
    double value = 0;
    int second = 0;  // of the day, UTC: the reading's time in a table of instants; 0 for days
};

struct GageSeries {
    std::int32_t featureId = 0;
    std::vector<SeriesPoint> points;  // by date; days without a value left out
};

// The fields of a time series table's roles: FeatureID, TSDateTime and TSValue, or, in a table
// with other names, the fields the time series field dialog would preselect (a long integer,
// a date and a double field, preferred names first). None when a role has no field.
struct TimeSeriesRoles {
    int featureId = -1, date = -1, value = -1;
};
std::optional<TimeSeriesRoles> timeSeriesRoles(const Fields& fields);
// Whether the table has a field for each role.
bool isTimeSeriesTable(const ITable& table);

// One series per feature ID, in ascending feature ID order; of the rows of one type ID
// (TSTypeID) when one is given. Rows whose feature ID, date or value is Null or does not
// convert are left out. The table reads them itself where it can (straight from a GeoPackage
// file, three typed columns a row), else they come through its cursor. Throws HostError when
// the table cannot be read or is not a time series table (or has no TSTypeID for a type ID).
std::vector<GageSeries> readHydrographs(ITable& table, std::optional<std::int32_t> typeId = std::nullopt);
// The same through the table's cursor, a row object for each row.
std::vector<GageSeries> readHydrographsByCursor(ITable& table, std::optional<std::int32_t> typeId = std::nullopt);

// One series of a table, as its record of runs names it: what it is, and the type ID
// (TSTypeID) its rows carry.
struct TableSeries {
    SeriesChoice kind;
    std::int32_t typeId = 0;
};
// The series a table holds as its record of runs (DURV_Runs, in the table's geodatabase or
// database) says: one per type ID, in the order they first came; empty when it records none
// or cannot be read.
std::vector<TableSeries> recordedSeriesOf(ITable& table);

// The series a table holds as its record of runs says: the one series of every run recorded
// into it; the daily mean discharge when it records none, several, or cannot be read.
SeriesChoice recordedKind(ITable& table);

// Gage names by feature ID, from the gage layer: the layer and feature ID field the last
// retrieval used when the map still has them, otherwise every point layer with a HydroID or
// FeatureID field. The name is the layer's first text field whose name contains "name"
// (any letter case). Layers whose source cannot be read are passed over. Empty when no
// layer gives names.
std::map<std::int32_t, std::string> gageNames(IMap& map);

// A gage's days as the chart draws them between two days (inclusive, in days since the epoch)
// over a plot `columns` pixels wide: runs of consecutive days (a day without a value breaks
// the line, and so does a value that is not positive on a log axis), each thinned where it
// has more days than pixels to its first and last day and each pixel column's lowest and
// highest value, in time order, so that every peak and low stays drawn. Points are (days,
// value).
std::vector<std::vector<std::pair<double, double>>> drawnRuns(const std::vector<SeriesPoint>& points, double fromDay,
                                                             double toDay, int columns, bool logAxis);
// Days since 1970-01-01 of a date, and of a point (with its time of day as a fraction).
double epochDays(const Date& d);
double epochTime(const SeriesPoint& p);

// "2001 Potomac River at Point of Rocks MD", or "FeatureID 2001" without a name.
std::string legendLabel(std::int32_t featureId, const std::map<std::int32_t, std::string>& names);

}  // namespace durv::desktop
