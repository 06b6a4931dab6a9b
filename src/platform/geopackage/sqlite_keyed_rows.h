// A table of an SQLite file read on demand by key (gis/keyed_rows.h): the keys by the
// database's ORDER BY on connections of their own, a page of rows by a range or by key on a
// read-only connection, an attribute filter as one SQL expression. For the tables of the
// personal geodatabase and for GDAL's tables of GeoPackage files.
#pragma once

#include <memory>
#include <string>

#include "gis/keyed_rows.h"

namespace durv::platform::geopackage {

// The rows of the table of that name in the SQLite file at the path, with a column for each of
// the fields (geometry left out); nullptr when the path is no SQLite file or the file has no
// such table with a column for each field.
std::unique_ptr<IKeyedRows> openSqliteKeyedRows(const std::string& path, const std::string& table, const Fields& fields);

}  // namespace durv::platform::geopackage
