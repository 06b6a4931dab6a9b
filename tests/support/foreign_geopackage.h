// GeoPackages made by other tools, for tests that check DURV against files it did not make:
// GDAL's own writer (any GeoPackage version, with or without the optional tables), ogr2ogr,
// and plain SQL with only the two tables every GeoPackage has. Also the tools' runner, GDAL's
// GeoPackage validator, and a snapshot of a file's contents to prove that a run changed
// nothing but what it added.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace durv::test {

struct ToolResult {
    int status = -1;     // the exit status; -1 when the program could not be run
    std::string output;  // stdout and stderr together
};
// Runs a program (searched on PATH) with the arguments, without a shell.
ToolResult runTool(const std::vector<std::string>& argv);

// GDAL's validator (validate_gpkg.py) on a copy of the file named .gpkg, as it wants; empty
// when the file passes, else what the validator found.
std::string geoPackageFindings(const std::string& path);

// What a GDAL-made GeoPackage holds besides an optional TSType table.
struct GdalGeoPackage {
    std::string version;        // GDAL's VERSION creation option: "1.0" … "1.3", empty for GDAL's default
    bool typeTable = true;      // a TSType table with the seven fields and one row, TSTypeID 1
    bool dataColumns = false;   // a field alias, so that GDAL writes gpkg_data_columns
    bool metadata = false;      // dataset metadata: gpkg_metadata and its extension
    bool relation = false;      // the related tables extension: a relation between two point layers
    bool wal = false;           // the file left in WAL journal mode
};
// Writes the GeoPackage with GDAL's API under a .gpkg name, then renames it to `path`. Always
// holds a point layer "Stations" with its R-tree index.
void makeWithGdal(const std::string& path, const GdalGeoPackage& what);

// ogr2ogr from a CSV of the type table (with its .csvt types) to a GeoPackage, renamed to `path`.
void makeWithOgr2ogr(const std::string& path);

// Plain SQL: only gpkg_spatial_ref_sys and gpkg_contents, a TSType attribute table with one
// row, GeoPackage 1.3's identifiers.
void makeWithSqlite(const std::string& path, bool wal = false);

// Every schema entry and every row of every table, as text.
struct FileSnapshot {
    std::set<std::string> schema;                          // type, name and SQL of each entry
    std::map<std::string, std::multiset<std::string>> rows;  // per table
};
FileSnapshot snapshotOf(const std::string& path);
// What of `before` is missing from `after` (schema entries and rows), one finding a line;
// empty when `after` holds all of it. Tables in `maintained` (kept up to date by another
// tool's triggers) are compared by their schema only.
std::string missingFrom(const FileSnapshot& before, const FileSnapshot& after,
                        const std::set<std::string>& maintained = {});

}  // namespace durv::test
