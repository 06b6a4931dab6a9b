// A new attribute table's entries in the GeoPackage tables of files made by any tool.
#include "platform/geopackage/geopackage_contents.h"

#include <sqlite3.h>

#include "platform/sqlite/sqlite_db.h"

namespace durv::platform::geopackage {

namespace {

// The schema extension's two tables and the table of extensions, as a new geodatabase has them.
constexpr const char* kDataColumnsTable = R"SQL(
CREATE TABLE gpkg_data_columns (
  table_name TEXT NOT NULL, column_name TEXT NOT NULL, name TEXT, title TEXT, description TEXT,
  mime_type TEXT, constraint_name TEXT,
  CONSTRAINT pk_gdc PRIMARY KEY (table_name, column_name),
  CONSTRAINT gdc_tn UNIQUE (table_name, name));
)SQL";

constexpr const char* kDataColumnConstraintsTable = R"SQL(
CREATE TABLE gpkg_data_column_constraints (
  constraint_name TEXT NOT NULL, constraint_type TEXT NOT NULL, value TEXT, min NUMERIC,
  min_is_inclusive BOOLEAN, max NUMERIC, max_is_inclusive BOOLEAN, description TEXT,
  CONSTRAINT gdcc_ntv UNIQUE (constraint_name, constraint_type, value));
)SQL";

constexpr const char* kExtensionsTable = R"SQL(
CREATE TABLE gpkg_extensions (
  table_name TEXT, column_name TEXT, extension_name TEXT NOT NULL, definition TEXT NOT NULL,
  scope TEXT NOT NULL, CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name));
)SQL";

// The table the standard defines for every GeoPackage with features; readers such as GDAL look
// for it in every file, even one with attribute tables only.
constexpr const char* kGeometryColumnsTable = R"SQL(
CREATE TABLE gpkg_geometry_columns (
  table_name TEXT NOT NULL, column_name TEXT NOT NULL, geometry_type_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL, z TINYINT NOT NULL, m TINYINT NOT NULL,
  CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),
  CONSTRAINT uk_gc_table_name UNIQUE (table_name),
  CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),
  CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id));
)SQL";

constexpr const char* kSchemaExtension =
    "INSERT OR IGNORE INTO gpkg_extensions (table_name, column_name, extension_name, definition, scope) VALUES "
    "('gpkg_data_columns', NULL, 'gpkg_schema', 'http://www.geopackage.org/spec/#extension_schema', 'read-write'), "
    "('gpkg_data_column_constraints', NULL, 'gpkg_schema', 'http://www.geopackage.org/spec/#extension_schema', "
    "'read-write')";

void step(sqlite3* db, sqlite3_stmt* stmt, const std::string& what) {
    if (const int rc = sqlite3_step(stmt); rc != SQLITE_DONE) sqlite::throwSqlite(db, rc, what);
    sqlite3_reset(stmt);
}

bool anyRow(sqlite3* db, const char* query, const std::string& value, const std::string& what) {
    auto stmt = sqlite::prepare(db, query, what);
    if (sqlite3_bind_parameter_count(stmt.get()) > 0) sqlite3_bind_text(stmt.get(), 1, value.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) sqlite::throwSqlite(db, rc, what);
    return rc == SQLITE_ROW;
}

void addContentsRow(sqlite3* db, const std::string& table, const std::string& what) {
    // The undefined geographic reference system where the file has it (GDAL and DURV files
    // do), else none: an attribute table needs no reference system. The identifier is unique
    // in the file, so one another table already uses is left empty.
    const bool undefinedSrs = anyRow(db, "SELECT 1 FROM gpkg_spatial_ref_sys WHERE srs_id = 0", {}, what);
    const bool identifierTaken = anyRow(db, "SELECT 1 FROM gpkg_contents WHERE identifier = ?", table, what);
    // last_change is given, not left to a default that older files' tables do not declare.
    auto stmt = sqlite::prepare(db,
                             "INSERT INTO gpkg_contents (table_name, data_type, identifier, description, last_change, "
                             "srs_id) VALUES (?1, 'attributes', ?2, '', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), ?3)",
                             what);
    sqlite3_bind_text(stmt.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    if (!identifierTaken) sqlite3_bind_text(stmt.get(), 2, table.c_str(), -1, SQLITE_TRANSIENT);
    if (undefinedSrs) sqlite3_bind_int(stmt.get(), 3, 0);
    step(db, stmt.get(), what);
}

void addAliases(sqlite3* db, const std::string& table, const std::vector<Field>& fields, const std::string& what) {
    const bool haveTable = sqlite::tableExists(db, "gpkg_data_columns", what);
    std::vector<const Field*> aliased;
    for (const Field& f : fields)
        if (!f.alias.empty() && (haveTable || f.alias != f.name)) aliased.push_back(&f);
    if (aliased.empty()) return;
    if (!haveTable) addSchemaExtension(db, what);
    auto stmt = sqlite::prepare(db, "INSERT INTO gpkg_data_columns (table_name, column_name, name, title) VALUES (?, ?, ?, ?)",
                             what);
    for (const Field* f : aliased) {
        sqlite3_bind_text(stmt.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt.get(), 2, f->name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt.get(), 3, f->alias.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt.get(), 4, f->alias.c_str(), -1, SQLITE_TRANSIENT);
        step(db, stmt.get(), what);
    }
}

}  // namespace

void addSchemaExtension(sqlite3* db, const std::string& what) {
    if (!sqlite::tableExists(db, "gpkg_extensions", what)) sqlite::exec(db, kExtensionsTable, what);
    if (!sqlite::tableExists(db, "gpkg_data_columns", what)) sqlite::exec(db, kDataColumnsTable, what);
    if (!sqlite::tableExists(db, "gpkg_data_column_constraints", what)) sqlite::exec(db, kDataColumnConstraintsTable, what);
    sqlite::exec(db, kSchemaExtension, what);
}

void addGeometryColumnsTable(sqlite3* db, const std::string& what) {
    if (!sqlite::tableExists(db, "gpkg_geometry_columns", what)) sqlite::exec(db, kGeometryColumnsTable, what);
}

void registerAttributeTable(sqlite3* db, const std::string& table, const std::vector<Field>& fields,
                            const std::string& what) {
    // A file made with only the two tables every GeoPackage must have stays unreadable to GDAL
    // and QGIS without it.
    addGeometryColumnsTable(db, what);
    addContentsRow(db, table, what);
    addAliases(db, table, fields, what);
}

std::string geometryColumnOf(sqlite3* db, const std::string& table, const std::string& what) {
    if (!sqlite::tableExists(db, "gpkg_geometry_columns", what)) return {};
    auto stmt = sqlite::prepare(db, "SELECT column_name FROM gpkg_geometry_columns WHERE table_name = ? COLLATE NOCASE",
                             what);
    sqlite3_bind_text(stmt.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        const auto* column = sqlite3_column_text(stmt.get(), 0);
        return column ? reinterpret_cast<const char*>(column) : "";
    }
    if (rc != SQLITE_DONE) sqlite::throwSqlite(db, rc, what);
    return {};
}

}  // namespace durv::platform::geopackage
