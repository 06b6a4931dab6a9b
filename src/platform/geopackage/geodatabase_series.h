// The series store of a geodatabase table: a gage's stored days found through the index on
// (feature ID, type, date), rows removed by day, and a gage's writing as one transaction.
#pragma once

#include <memory>
#include <string>

#include "gis/host.h"
#include "gis/series_store.h"
#include "platform/geopackage/geodatabase_file.h"

namespace durv::platform::geopackage {

// `table` is the table's name as stored; the fields are those of its field list.
std::unique_ptr<ISeriesStore> newGeodatabaseSeries(std::shared_ptr<GeodatabaseFile> file, std::string table,
                                                   const Fields& fields, const SeriesFields& series);

}  // namespace durv::platform::geopackage
