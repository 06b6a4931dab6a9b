// GeoPackages made with GDAL's API, ogr2ogr and plain SQL; the tools' runner, the validator
// and file snapshots.
#include "support/foreign_geopackage.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "support/child_process.h"

namespace durv::test {

namespace {

struct DatasetClose {
    void operator()(GDALDatasetH ds) const { GDALClose(ds); }
};
struct FeatureDestroy {
    void operator()(OGRFeatureH f) const { OGR_F_Destroy(f); }
};
struct FieldDestroy {
    void operator()(OGRFieldDefnH f) const { OGR_Fld_Destroy(f); }
};
struct SrsRelease {
    void operator()(OGRSpatialReferenceH s) const { OSRRelease(s); }
};
struct SqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, SqliteClose>;

// SQLite can hand out a handle even when opening fails, so the handle gets its owner before rc is
// looked at and is closed on the throw too.
Database openSqlite(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    return db;
}

void execSql(sqlite3* db, const std::string& text) {
    char* error = nullptr;
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The text belongs to SQLite and must be released with sqlite3_free, so it is copied
        // before the throw.
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error("SQL failed: " + message);
    }
}

// WAL mode is recorded in the database file, so it lasts after this connection closes.
void setWal(const std::string& path) {
    auto db = openSqlite(path, SQLITE_OPEN_READWRITE);
    execSql(db.get(), "PRAGMA journal_mode = WAL");
}

void addField(OGRLayerH layer, const char* name, OGRFieldType type, const char* alias = nullptr) {
    // The layer takes its own copy of the definition, so this one is still ours to destroy. TRUE
    // lets the driver adjust a field it cannot store exactly as asked.
    std::unique_ptr<std::remove_pointer_t<OGRFieldDefnH>, FieldDestroy> field(OGR_Fld_Create(name, type));
    if (alias) OGR_Fld_SetAlternativeName(field.get(), alias);
    if (OGR_L_CreateField(layer, field.get(), TRUE) != OGRERR_NONE) throw std::runtime_error("cannot add a field");
}

using Feature = std::unique_ptr<std::remove_pointer_t<OGRFeatureH>, FeatureDestroy>;

void addTypeTable(GDALDatasetH ds, bool alias) {
    // wkbNone gives a table without a geometry column.
    OGRLayerH layer = GDALDatasetCreateLayer(ds, "TSType", nullptr, wkbNone, nullptr);
    if (!layer) throw std::runtime_error("cannot create TSType");
    addField(layer, "TSTypeID", OFTInteger);
    addField(layer, "Variable", OFTString, alias ? "Variable measured" : nullptr);
    addField(layer, "Units", OFTString);
    for (const char* name : {"IsRegular", "TSInterval", "DataType", "Origin"}) addField(layer, name, OFTInteger);
    Feature f(OGR_F_Create(OGR_L_GetLayerDefn(layer)));
    // Fields are set by index, in the order of the addField calls above: 0 to 2 are TSTypeID,
    // Variable and Units, 3 to 6 the four integer codes. Reordering those calls would put values
    // into the wrong columns.
    OGR_F_SetFieldInteger(f.get(), 0, 1);
    OGR_F_SetFieldString(f.get(), 1, "Precipitation");
    OGR_F_SetFieldString(f.get(), 2, "in");
    for (int i = 3; i < 7; ++i) OGR_F_SetFieldInteger(f.get(), i, 1);
    if (OGR_L_CreateFeature(layer, f.get()) != OGRERR_NONE) throw std::runtime_error("cannot add a type");
}

OGRLayerH addPointLayer(GDALDatasetH ds, const char* name) {
    std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, SrsRelease> srs(OSRNewSpatialReference(nullptr));
    OSRImportFromEPSG(srs.get(), 4326);
    // EPSG:4326 itself puts latitude first. The traditional order puts longitude first, which is
    // how the point below is given: x = -77.54, y = 39.27.
    OSRSetAxisMappingStrategy(srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
    OGRLayerH layer = GDALDatasetCreateLayer(ds, name, srs.get(), wkbPoint, nullptr);
    if (!layer) throw std::runtime_error(std::string("cannot create ") + name);
    addField(layer, "Name", OFTString);
    Feature f(OGR_F_Create(OGR_L_GetLayerDefn(layer)));
    OGR_F_SetFieldString(f.get(), 0, "Point of Rocks");
    OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
    OGR_G_SetPoint_2D(point, 0, -77.54, 39.27);
    // The feature takes ownership of the point here, so the point must not be destroyed
    // separately.
    OGR_F_SetGeometryDirectly(f.get(), point);
    if (OGR_L_CreateFeature(layer, f.get()) != OGRERR_NONE) throw std::runtime_error("cannot add a point");
    return layer;
}

// The related tables extension as its standard writes it (GDAL 3.6 reads relations but
// writes none): the relations table, a mapping table and their registrations.
void addRelation(const std::string& path) {
    auto db = openSqlite(path, SQLITE_OPEN_READWRITE);
    // The mapping row (1, 1) joins the single feature of Stations to the single feature of Intakes
    // by fid, so both layers must be there already. gpkg_extensions is created only if absent,
    // since GDAL makes it itself when the file uses an extension such as the R-tree index.
    execSql(db.get(), R"SQL(
CREATE TABLE gpkgext_relations (id INTEGER PRIMARY KEY AUTOINCREMENT, base_table_name TEXT NOT NULL,
  base_primary_column TEXT NOT NULL DEFAULT 'id', related_table_name TEXT NOT NULL,
  related_primary_column TEXT NOT NULL DEFAULT 'id', relation_name TEXT NOT NULL,
  mapping_table_name TEXT NOT NULL UNIQUE);
CREATE TABLE StationIntakes (base_id INTEGER NOT NULL, related_id INTEGER NOT NULL);
INSERT INTO StationIntakes VALUES (1, 1);
INSERT INTO gpkgext_relations (base_table_name, base_primary_column, related_table_name, related_primary_column,
  relation_name, mapping_table_name) VALUES ('Stations', 'fid', 'Intakes', 'fid', 'features', 'StationIntakes');
CREATE TABLE IF NOT EXISTS gpkg_extensions (table_name TEXT, column_name TEXT, extension_name TEXT NOT NULL,
  definition TEXT NOT NULL, scope TEXT NOT NULL, CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name));
INSERT INTO gpkg_extensions VALUES
  ('gpkgext_relations', NULL, 'gpkg_related_tables', 'http://www.geopackage.org/18-000.html', 'read-write'),
  ('StationIntakes', NULL, 'gpkg_related_tables', 'http://www.geopackage.org/18-000.html', 'read-write');
)SQL");
}

// Only the last extension is replaced: data/run.db gives data/run.made.gpkg. Staying in the same
// folder keeps the later rename within one file system.
std::string gpkgName(const std::string& path) {
    return std::filesystem::path(path).replace_extension(".made.gpkg").string();
}

// SQL NULL gets a text of its own, so a value that changes between NULL and an empty string shows
// up as a difference.
std::string columnText(sqlite3_stmt* s, int i) {
    const auto* text = sqlite3_column_text(s, i);
    return text ? reinterpret_cast<const char*>(text) : "<null>";
}

}  // namespace

ToolResult runTool(const std::vector<std::string>& argv) {
    const ProgramResult r = runProgram(argv);
    // All of stdout comes first, then all of stderr; the order in which the program mixed them is
    // not kept.
    return {r.exitStatus, r.out + r.err};
}

std::string geoPackageFindings(const std::string& path) {
    const std::string copy = std::filesystem::path(path).replace_extension(".check.gpkg").string();
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    // A file in WAL mode keeps its latest pages in the -wal file beside it.
    std::filesystem::remove(copy + "-wal");
    if (std::filesystem::exists(path + "-wal")) std::filesystem::copy_file(path + "-wal", copy + "-wal");
    const ToolResult r = runTool({"/usr/bin/python3", "-m", "osgeo_utils.samples.validate_gpkg", "-k", copy});
    // Opening a WAL copy can create or leave side files, so they go too; remove does not mind a
    // file that is not there.
    std::filesystem::remove(copy);
    std::filesystem::remove(copy + "-wal");
    std::filesystem::remove(copy + "-shm");
    if (r.status == 0) return {};
    // An empty result means that the file passed, so a failure without any output needs words of
    // its own.
    return r.output.empty() ? "the validator did not run" : r.output;
}

void makeWithGdal(const std::string& path, const GdalGeoPackage& what) {
    GDALAllRegister();
    const std::string made = gpkgName(path);
    std::filesystem::remove(made);
    {
        // list points into these strings, so options must be complete before the pointers are
        // taken. The closing null ends the list for GDAL.
        std::vector<std::string> options;
        if (!what.version.empty()) options.push_back("VERSION=" + what.version);
        std::vector<char*> list;
        for (auto& o : options) list.push_back(o.data());
        list.push_back(nullptr);
        // No raster size, no bands and GDT_Unknown ask for a dataset of vector layers only. The
        // enclosing block ends its life before the rename, because GDAL may write pending content
        // only when the dataset is closed.
        std::unique_ptr<void, DatasetClose> ds(
            GDALCreate(GDALGetDriverByName("GPKG"), made.c_str(), 0, 0, 0, GDT_Unknown, list.data()));
        if (!ds) throw std::runtime_error("GDAL cannot create " + made);
        addPointLayer(ds.get(), "Stations");
        if (what.typeTable) addTypeTable(ds.get(), what.dataColumns);
        if (what.metadata) GDALSetMetadataItem(ds.get(), "ABSTRACT", "Gages of the upper Potomac", nullptr);
        // addRelation names this layer and its first row, so it is made while GDAL still has the
        // file open.
        if (what.relation) addPointLayer(ds.get(), "Intakes");
    }
    std::filesystem::rename(made, path);
    // SQLite opens the file only now, when GDAL has let go of it. WAL comes last, so the relation
    // tables are written in the journal mode GDAL left.
    if (what.relation) addRelation(path);
    if (what.wal) setWal(path);
}

void makeWithOgr2ogr(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const auto csv = folder / "TSType.csv";
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before ogr2ogr reads them. The layer takes its name, TSType, from the CSV file.
    std::ofstream(csv) << "TSTypeID,Variable,Units,IsRegular,TSInterval,DataType,Origin\n1,Precipitation,in,1,1,1,1\n";
    // GDAL's CSV driver reads the column types from the .csvt of the same name; without it the
    // codes would arrive as text.
    std::ofstream(folder / "TSType.csvt") << "Integer,String,String,Integer,Integer,Integer,Integer\n";
    const std::string made = gpkgName(path);
    std::filesystem::remove(made);
    const ToolResult r = runTool({"ogr2ogr", "-f", "GPKG", made, csv.string()});
    if (r.status != 0) throw std::runtime_error("ogr2ogr failed: " + r.output);
    std::filesystem::rename(made, path);
}

void makeWithSqlite(const std::string& path, bool wal) {
    // The statements below create their tables unconditionally and would fail on a file that
    // already had them.
    std::filesystem::remove(path);
    auto db = openSqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // TSType is listed in gpkg_contents as attributes, with its bounds and srs_id left NULL
    // because it has no geometry.
    execSql(db.get(), R"SQL(
PRAGMA application_id = 1196444487;
PRAGMA user_version = 10300;
CREATE TABLE gpkg_spatial_ref_sys (srs_name TEXT NOT NULL, srs_id INTEGER PRIMARY KEY,
  organization TEXT NOT NULL, organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL,
  description TEXT);
INSERT INTO gpkg_spatial_ref_sys VALUES
  ('WGS 84 geodetic', 4326, 'EPSG', 4326, 'GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]]', 'WGS 84'),
  ('Undefined cartesian SRS', -1, 'NONE', -1, 'undefined', 'undefined cartesian coordinate reference system'),
  ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined', 'undefined geographic coordinate reference system');
CREATE TABLE gpkg_contents (table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL,
  identifier TEXT UNIQUE, description TEXT DEFAULT '',
  last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER,
  CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id));
CREATE TABLE TSType (id INTEGER PRIMARY KEY AUTOINCREMENT, TSTypeID INTEGER, Variable TEXT, Units TEXT,
  IsRegular INTEGER, TSInterval INTEGER, DataType INTEGER, Origin INTEGER);
INSERT INTO TSType (TSTypeID, Variable, Units, IsRegular, TSInterval, DataType, Origin)
  VALUES (1, 'Precipitation', 'in', 1, 1, 1, 1);
INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('TSType', 'attributes', 'TSType');
)SQL");
    // Switching to WAL is not possible inside a transaction; none is open here.
    if (wal) execSql(db.get(), "PRAGMA journal_mode = WAL");
}

FileSnapshot snapshotOf(const std::string& path) {
    auto db = openSqlite(path, SQLITE_OPEN_READONLY);
    FileSnapshot snapshot;
    std::vector<std::string> tables;
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db.get(), "SELECT type, name, sql FROM sqlite_master", -1, &raw, nullptr);
    while (sqlite3_step(raw) == SQLITE_ROW) {
        // The SQL is part of the entry, so an altered table counts as a different one. Indexes
        // that SQLite makes by itself have no SQL and show <null>.
        snapshot.schema.insert(columnText(raw, 0) + " " + columnText(raw, 1) + ": " + columnText(raw, 2));
        // A virtual table such as an R-tree index is kept by its schema entry only; its stored
        // data sits in ordinary shadow tables, which are read like the others. The word is looked
        // for anywhere in the SQL.
        if (columnText(raw, 0) == "table" && columnText(raw, 2).find("VIRTUAL") == std::string::npos)
            tables.push_back(columnText(raw, 1));
    }
    sqlite3_finalize(raw);
    for (const auto& table : tables) {
        std::string quoted = "\"";
        // A quote inside a name is doubled, so a"b is asked for as "a""b".
        for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += '"';
        // A table that cannot be read gets no entry in rows, though its schema entry stays. There
        // is nothing to finalize then, as a failed prepare leaves raw null.
        if (sqlite3_prepare_v2(db.get(), ("SELECT * FROM " + quoted).c_str(), -1, &raw, nullptr) != SQLITE_OK) continue;
        // Taking the reference creates the entry, so an empty table is present with no rows.
        auto& rows = snapshot.rows[table];
        while (sqlite3_step(raw) == SQLITE_ROW) {
            std::string row;
            // Columns are joined in table order: 1, Precipitation and NULL become
            // 1|Precipitation|<null>.
            for (int i = 0; i < sqlite3_column_count(raw); ++i) row += (i ? "|" : "") + columnText(raw, i);
            rows.insert(std::move(row));
        }
        sqlite3_finalize(raw);
    }
    return snapshot;
}

std::string missingFrom(const FileSnapshot& before, const FileSnapshot& after, const std::set<std::string>& maintained) {
    std::string findings;
    // Only losses are looked for; entries that after has in addition are no finding.
    for (const auto& entry : before.schema)
        if (!after.schema.count(entry)) findings += "schema entry gone or changed: " + entry + "\n";
    for (const auto& [table, rows] : before.rows) {
        // SQLite keeps the AUTOINCREMENT counters in sqlite_sequence.
        if (maintained.count(table) || table == "sqlite_sequence") continue;
        const auto it = after.rows.find(table);
        // Copies are counted: a row held twice before and once after gives 1 < 2 and is reported,
        // once for each of the two copies in before. When the whole table is gone, every row is
        // reported.
        for (const auto& row : rows)
            if (it == after.rows.end() || it->second.count(row) < rows.count(row))
                findings += "row gone or changed in " + table + ": " + row + "\n";
    }
    return findings;
}

}  // namespace durv::test
