// The fast read of a time series table's readings straight from its SQLite file: one query,
// three typed columns a row, a long table in parts by rowid, each read by a thread on a
// read-only connection of its own. For the tables of the personal geodatabase and for GDAL's
// tables of GeoPackage files.
#pragma once

#include <string>

#include "gis/host.h"
#include "gis/series_readings.h"

namespace durv::platform::geopackage {

// Reads the readings of the table of that name in the SQLite file at the path, whose fields
// are `fields`; false (the sink told nothing) when the path is no SQLite file or the file does
// not name the table and its fields so. Throws HostError when reading fails.
bool readSqliteSeries(const std::string& path, const std::string& table, const Fields& fields,
                      const SeriesReadFields& read, ISeriesReadingSink& sink);

}  // namespace durv::platform::geopackage
