// The entries a new attribute table needs in a GeoPackage's own tables, written into files of
// any maker: GDAL, QGIS and plain SQLite files hold different sets of the optional tables, and
// only what the new table needs is added. New geodatabases take their schema extension from here.
#pragma once

#include <string>
#include <vector>

#include "gis/host.h"

struct sqlite3;

namespace durv::platform::geopackage {

// Registers the table just created: the file's gpkg_geometry_columns when it has none, its
// gpkg_contents row, and its field aliases in
// gpkg_data_columns. An alias that only repeats its field's name is not written where the file
// has no gpkg_data_columns; any other alias creates the schema extension's tables, registered
// in gpkg_extensions. Runs inside the caller's transaction. Throws HostError.
void registerAttributeTable(sqlite3* db, const std::string& table, const std::vector<Field>& fields,
                            const std::string& what);

// Creates the (empty) gpkg_geometry_columns table when the file lacks it. Runs inside the
// caller's transaction. Throws HostError.
void addGeometryColumnsTable(sqlite3* db, const std::string& what);

// Gives the file the schema extension, the home of field aliases: whichever of gpkg_extensions,
// gpkg_data_columns and gpkg_data_column_constraints it lacks, created in that order, and the
// extension's rows in gpkg_extensions. New geodatabases get theirs from here too. Runs inside
// the caller's transaction. Throws HostError.
void addSchemaExtension(sqlite3* db, const std::string& what);

// The name of the table's geometry column, or empty for a table without one (and for files
// without gpkg_geometry_columns, which only feature tables need).
std::string geometryColumnOf(sqlite3* db, const std::string& table, const std::string& what);

}  // namespace durv::platform::geopackage
