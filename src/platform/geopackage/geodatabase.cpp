// The personal geodatabase workspace factory and workspaces.
#include "platform/geopackage/geodatabase.h"

#include <sqlite3.h>

#include <algorithm>

#include "gis/filesystem.h"
#include "gis/new_table_fields.h"
#include "platform/geopackage/geodatabase_file.h"
#include "platform/geopackage/geodatabase_table.h"
#include "platform/geopackage/geopackage_contents.h"

namespace durv::platform::geopackage {

namespace {

// Names the geodatabase refuses: empty ones, control characters, and the prefixes that
// GeoPackage and SQLite keep for themselves.
void checkName(const std::string& name, const char* kind, const std::string& where) {
    // The cast matters where char is signed: the bytes of a UTF-8 letter such as "é" would be
    // negative there and count as control characters.
    const bool control = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (name.empty() || control || isReservedName(name))
        throw HostError(err::GdbBadName, "The geodatabase " + where + " does not accept the " + kind + " name \"" + name +
                                             "\".");
}

// Works on a GeodatabaseFile that it may share: GeodatabaseFile::open returns the object already
// open for the same file, so two workspaces on one path use one connection and one write batch.
class Workspace final : public IWorkspace {
public:
    Workspace(std::string path, std::shared_ptr<GeodatabaseFile> file) : path_(std::move(path)), file_(std::move(file)) {}
    ~Workspace() override {
        try {
            // An exception that left a destructor would end the program, so a failed commit is
            // swallowed here.
            file_->commit();
        } catch (const HostError&) {
            // See GeodatabaseTable's destructor.
        }
    }

    std::string pathName() const override { return path_; }

    std::shared_ptr<ITable> openTable(const std::string& name) override {
        return GeodatabaseTable::open(file_, path_, name);
    }

    std::shared_ptr<ITable> createTable(const std::string& name, const Fields& fields, const std::string& clsid,
                                        const std::string& extClsid, const std::string& configKeyword) override;

    std::vector<std::string> tableNames() override {
        // Writes out held rows and ends the pending batch first, so a failure to store earlier
        // rows can surface from this call.
        file_->commit();
        const std::string what = "list the tables of " + path_;
        auto stmt = sqlite::prepare(file_->db(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", what);
        std::vector<std::string> names;
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            std::string name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
            if (!isReservedName(name)) names.push_back(std::move(name));
        }
        // The loop also stops on an error; without this check a list cut short would look
        // complete.
        if (rc != SQLITE_DONE) sqlite::throwSqlite(file_->db(), rc, what);
        return names;
    }

private:
    std::string path_;
    std::shared_ptr<GeodatabaseFile> file_;
};

std::shared_ptr<ITable> Workspace::createTable(const std::string& name, const Fields& fields, const std::string& clsid,
                                               const std::string& extClsid, const std::string& configKeyword) {
    // The checks on names and fields come before anything is written, so a refused table leaves
    // the database as it was.
    requirePlainTable(clsid, extClsid, configKeyword, "geodatabase " + path_);
    checkName(name, "table", path_);
    const std::vector<Field> ordered = newTableFields(name, fields, [&](const Field& f) {
        checkName(f.name, "field", path_);
        if (f.type == FieldType::Geometry)
            throw HostError(err::InvalidArgument, "The table " + name + " cannot have the geometry field " + f.name +
                                                      ": only plain tables are created.");
    });

    // SQLite does not nest transactions: an open batch of rows has to be committed before the
    // BEGIN IMMEDIATE below.
    file_->commit();
    sqlite3* db = file_->db();
    const std::string what = "create the table " + name + " in " + path_;
    {
        // SQLite ignores ASCII letter case in names, so "Gages" collides with "gages". The query
        // does not filter by type, because views and indexes share the same set of names.
        auto stmt = sqlite::prepare(db, "SELECT 1 FROM sqlite_master WHERE name = ? COLLATE NOCASE", what);
        sqlite3_bind_text(stmt.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt.get()) == SQLITE_ROW)
            throw HostError(err::GdbTableExists, "The geodatabase " + path_ + " already has a table named " + name + ".");
    }

    // Names cannot be bound as parameters in a CREATE TABLE statement, so each one is quoted into
    // the text.
    std::string ddl = "CREATE TABLE " + sqlite::quoteIdentifier(name) + " (";
    for (std::size_t i = 0; i < ordered.size(); ++i)
        ddl += (i ? ", " : "") + sqlite::quoteIdentifier(ordered[i].name) + " " + columnTypeFor(ordered[i]);
    ddl += ")";

    // IMMEDIATE takes the write lock at once, so a file locked by another program fails here and
    // not halfway through.
    sqlite::exec(db, "BEGIN IMMEDIATE", what);
    try {
        sqlite::exec(db, ddl.c_str(), what);
        // Runs in the same transaction as the CREATE TABLE, so the table and its registration
        // appear together or not at all.
        registerAttributeTable(db, name, ordered, what);
        sqlite::exec(db, "COMMIT", what);
    } catch (...) {
        // Called directly, with its result ignored, so that a failing rollback cannot replace the
        // exception being passed on.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return GeodatabaseTable::open(file_, path_, name);
}

}  // namespace

bool hasGeodatabaseExtension(const std::string& path) {
    // The size check keeps the subtraction from wrapping around on short paths and demands a
    // character before the extension: "a.mdb" passes, ".mdb" does not.
    return path.size() > 4 && sameName(std::string_view(path).substr(path.size() - 4), ".mdb");
}

std::shared_ptr<IWorkspace> openGeodatabase(const std::string& path) {
    return std::make_shared<Workspace>(path, GeodatabaseFile::open(path));
}

std::shared_ptr<IWorkspace> GeodatabaseFactory::create(const std::string& folder, const std::string& name) {
    // The name must be a single path component; "a/b" or ".." would lead out of the folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        throw HostError(err::GdbBadName, "\"" + name + "\" is not a valid geodatabase name.");
    const std::string path = geodatabaseFilePath(folder, name);
    // Throws when the file exists already. It closes its own connection, so the new file is then
    // opened through the same checks as any other.
    GeodatabaseFile::create(path);
    return openGeodatabase(path);
}

std::shared_ptr<IWorkspace> GeodatabaseFactory::openFromFile(const std::string& path, WindowHandle) {
    return openGeodatabase(path);
}

}  // namespace durv::platform::geopackage
