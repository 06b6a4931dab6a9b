// Opening, validating and creating personal geodatabase files; the shared connection and its
// write batch.
#include "platform/geopackage/geodatabase_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <utility>

#include "gis/error.h"
#include "platform/files/fd.h"
#include "platform/files/sibling_temp.h"
#include "platform/geopackage/geopackage_contents.h"

namespace durv::platform::geopackage {

namespace {

// A batch is committed at this many rows or after this long, whichever comes first: large
// enough that commits cost little next to the inserts, small enough that a killed process
// loses little.
constexpr int kBatchRows = 50000;
constexpr auto kBatchAge = std::chrono::seconds(2);
constexpr int kRowsPerClockRead = 256;
constexpr int kBusyTimeoutMs = 1500;

}  // namespace

// The files open in this process, by device and inode.
struct GeodatabaseFile::Registry {
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<GeodatabaseFile>> files;
};

namespace {

// Every open file holds the registry too, so that it outlives each file that leaves it at its
// end, even one released after the program's statics (a table kept in a global).
const std::shared_ptr<GeodatabaseFile::Registry>& openFiles() {
    static const auto registry = std::make_shared<GeodatabaseFile::Registry>();
    return registry;
}

[[noreturn]] void notOurs(const std::string& path, const std::string& why) {
    throw HostError(err::GdbNotAGeodatabase, "The file " + path + " is not a personal geodatabase: " + why + ".");
}

// Looks at the first bytes so that an Access file or any other file gets a clear answer
// before SQLite is asked.
void checkSignature(const std::string& path) {
    files::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == EACCES)
            throw HostError(err::PermissionDenied, "Permission denied: the geodatabase " + path + " cannot be read.");
        throw HostError(err::GdbIo, "Cannot open the geodatabase " + path + ": " + std::strerror(errno) + ".");
    }
    char head[32] = {};
    const ssize_t n = ::read(fd.get(), head, sizeof head);
    fd.close();
    const std::string_view bytes(head, n > 0 ? static_cast<std::size_t>(n) : 0);
    if (bytes.size() >= 19 && (bytes.substr(4, 15) == "Standard Jet DB" || bytes.substr(4, 15) == "Standard ACE DB"))
        notOurs(path, "it is a Microsoft Access database; DURV's geodatabases are GeoPackage (SQLite) files "
                      "named .mdb, so open it in Access and export its tables, or choose another file");
    if (bytes.empty()) notOurs(path, "the file is empty");
    if (bytes.substr(0, 16) != std::string_view("SQLite format 3\0", 16)) notOurs(path, "it is not a GeoPackage (SQLite) file");
}

// The tables every geodatabase starts with: a GeoPackage, to which create() adds the geometry
// columns table (addGeometryColumnsTable) and the schema extension (addSchemaExtension), so
// that field aliases have their place in gpkg_data_columns.
// The transaction begun here ends in create().
// Pages of 64 KiB, SQLite's largest: a geodatabase holds tables of millions of rows, written in
// bulk and read whole, which then take a sixteenth of the pages, writes and index entries
// that 4 KiB pages need (a continuous run's rows and index in two thirds of the time).
constexpr const char* kSchema = R"SQL(
PRAGMA page_size = 65536;
PRAGMA application_id = 1196444487;
PRAGMA user_version = 10200;
BEGIN;
CREATE TABLE gpkg_spatial_ref_sys (
  srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL PRIMARY KEY, organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, description TEXT);
INSERT INTO gpkg_spatial_ref_sys VALUES
  ('Undefined cartesian SRS', -1, 'NONE', -1, 'undefined', 'undefined cartesian coordinate reference system'),
  ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined', 'undefined geographic coordinate reference system'),
  ('WGS 84 geodetic', 4326, 'EPSG', 4326, 'GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AXIS["Latitude",NORTH],AXIS["Longitude",EAST],AUTHORITY["EPSG","4326"]]', 'longitude/latitude coordinates in decimal degrees on the WGS 84 spheroid');
CREATE TABLE gpkg_contents (
  table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL, identifier TEXT UNIQUE,
  description TEXT DEFAULT '', last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER,
  CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id));
)SQL";

void configure(sqlite3* db) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // Durable commits and a page cache that holds a whole batch. The journal mode stays the
    // file's own but while rows are written (enterWriteAheadLog).
    sqlite3_exec(db, "PRAGMA synchronous = FULL; PRAGMA cache_size = -8192; PRAGMA foreign_keys = OFF;",
                 nullptr, nullptr, nullptr);
}

}  // namespace

GeodatabaseFile::GeodatabaseFile(std::string path, sqlite::DatabasePtr db, dev_t device, ino_t inode)
    : registry_(openFiles()), path_(std::move(path)), db_(std::move(db)), device_(device), inode_(inode) {}

GeodatabaseFile::~GeodatabaseFile() {
    try {
        commit();
    } catch (const HostError&) {
        // Nothing can be reported from here; callers who must know call ITable::flush().
    }
    leaveWriteAheadLog();
    auto& files = registry_->files;
    auto it = files.find({device_, inode_});
    if (it != files.end() && it->second.expired()) files.erase(it);
}

std::shared_ptr<GeodatabaseFile> GeodatabaseFile::open(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw HostError(err::FileNotFound, "The geodatabase " + path + " does not exist.");
        throw HostError(err::GdbIo, "Cannot open the geodatabase " + path + ": " + std::strerror(errno) + ".");
    }
    if (!S_ISREG(st.st_mode)) notOurs(path, "it is a folder or a device, not a file");

    auto& files = openFiles()->files;
    if (auto it = files.find({st.st_dev, st.st_ino}); it != files.end())
        if (auto open = it->second.lock()) return open;

    checkSignature(path);
    // A file without write permission counts as read-only also for a user whom the system
    // would let write it anyway (root), as a read-only attribute does on a desktop.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0 ||
        ::access(files::folderOf(path).c_str(), W_OK) != 0)
        throw HostError(err::GdbReadOnly, "The geodatabase " + path +
                                              " is read-only: the file or its folder cannot be written.");

    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite::DatabasePtr db(raw);
    const std::string what = "open the geodatabase " + path;
    if (rc != SQLITE_OK) sqlite::throwSqlite(db.get(), rc, what);
    if (sqlite3_db_readonly(db.get(), "main") == 1)
        throw HostError(err::GdbReadOnly, "The geodatabase " + path + " is read-only.");
    configure(db.get());
    // The first read of the file: fails here when it is locked or damaged.
    if (!sqlite::tableExists(db.get(), "gpkg_contents", "read the geodatabase " + path)) notOurs(path, "it is an SQLite database without GeoPackage tables");

    std::shared_ptr<GeodatabaseFile> file(new GeodatabaseFile(path, std::move(db), st.st_dev, st.st_ino));
    files[{st.st_dev, st.st_ino}] = file;
    return file;
}

void GeodatabaseFile::create(const std::string& path) {
    const std::string folder = files::folderOf(path);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw HostError(err::PathNotFound, "Cannot create the geodatabase " + path + ": the folder " + folder +
                                               " does not exist.");
    if (::lstat(path.c_str(), &st) == 0)
        throw HostError(err::FileAlreadyExists, "Cannot create the geodatabase " + path + ": the file exists already.");

    // Built under a hidden temporary name and linked into place: no half-made geodatabase is
    // ever seen under the real name, and an existing file is never replaced.
    files::SiblingTemp made = files::createSiblingTemp(path);
    if (!made.fd.valid()) {
        if (errno == EACCES || errno == EROFS || errno == EPERM)
            throw HostError(err::GdbReadOnly, "Cannot create the geodatabase " + path + ": the folder " + folder +
                                                  " cannot be written.");
        throw HostError(err::GdbIo, "Cannot create the geodatabase " + path + ": " + std::strerror(errno) + ".");
    }
    made.fd.close();  // SQLite opens the file by its name
    const std::string& temp = made.path;
    struct TempRemover {
        const std::string& name;
        ~TempRemover() { ::unlink(name.c_str()); }
    } remover{temp};

    {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(temp.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite::DatabasePtr db(raw);
        const std::string what = "create the geodatabase " + path;
        if (rc != SQLITE_OK) sqlite::throwSqlite(db.get(), rc, what);
        configure(db.get());
        sqlite::exec(db.get(), kSchema, what);
        addGeometryColumnsTable(db.get(), what);
        addSchemaExtension(db.get(), what);
        sqlite::exec(db.get(), "COMMIT", what);
    }
    if (::link(temp.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST)
            throw HostError(err::FileAlreadyExists, "Cannot create the geodatabase " + path + ": the file exists already.");
        throw HostError(err::GdbIo, "Cannot create the geodatabase " + path + ": " + std::strerror(errno) + ".");
    }
    if (const files::Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.valid()) ::fsync(dir.get());
}

namespace {

std::string journalMode(sqlite3* db, const char* statement) {
    auto stmt = sqlite::prepare(db, statement, "read the journal mode");
    return sqlite3_step(stmt.get()) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)) : "";
}

}  // namespace

// Once, before the first write. A file that another program holds open may refuse the change
// (it needs the file to itself for a moment); it is then written in its own mode, with
// synchronous commits.
void GeodatabaseFile::enterWriteAheadLog() {
    logChecked_ = true;
    try {
        const std::string mode = journalMode(db(), "PRAGMA journal_mode");
        if (mode != "wal") {
            // Files kept in memory or without a journal by another program are left as they are.
            if (mode != "delete" && mode != "truncate" && mode != "persist") return;
            if (journalMode(db(), "PRAGMA journal_mode = WAL") != "wal") return;
            journalModeToRestore_ = mode;
        }
        // In WAL mode a commit is atomic and safe against a power cut without a sync of its own.
        sqlite::exec(db(), "PRAGMA synchronous = NORMAL", "set up the geodatabase " + path_);
    } catch (const HostError&) {
        // Written in its own journal mode then.
    }
}

void GeodatabaseFile::leaveWriteAheadLog() noexcept {
    if (journalModeToRestore_.empty()) return;
    // Everything goes back into the file itself, and the log and its index file are removed.
    // Another program still holding the file keeps it in WAL mode: valid, if less usual.
    const std::string restore = "PRAGMA synchronous = FULL; PRAGMA journal_mode = " + journalModeToRestore_;
    sqlite3_exec(db(), restore.c_str(), nullptr, nullptr, nullptr);
    journalModeToRestore_.clear();
}

void GeodatabaseFile::beginStore() {
    if (inBatch_) return;
    if (!logChecked_) enterWriteAheadLog();
    sqlite::exec(db(), "BEGIN IMMEDIATE", "store a row in " + path_);
    inBatch_ = true;
    batchRows_ = 0;
    batchStart_ = std::chrono::steady_clock::now();
}

bool GeodatabaseFile::countRow() {
    ++batchRows_;
    // The clock is read every so many rows, not for each one.
    if (batchRows_ >= kBatchRows) return true;
    return batchRows_ % kRowsPerClockRead == 0 && std::chrono::steady_clock::now() - batchStart_ >= kBatchAge;
}

void GeodatabaseFile::holdRows(HeldRows* rows) {
    if (std::find(held_.begin(), held_.end(), rows) == held_.end()) held_.push_back(rows);
}

void GeodatabaseFile::releaseRows(HeldRows* rows) { std::erase(held_, rows); }

void GeodatabaseFile::commit() {
    // Rows held back go in first; a table whose rows fail does not keep the others out.
    std::exception_ptr firstFailure;
    for (HeldRows* rows : std::vector<HeldRows*>(held_)) {  // each one releases itself
        try {
            rows->writeHeldRowsForFile();
        } catch (const HostError&) {
            if (!firstFailure) firstFailure = std::current_exception();
        }
    }
    if (!inBatch_ || inSection_) {
        if (firstFailure) std::rethrow_exception(firstFailure);
        return;
    }
    const int rc = sqlite3_exec(db(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        inBatch_ = false;
        if (firstFailure) std::rethrow_exception(firstFailure);
        return;
    }
    // A busy commit keeps its transaction, so a later commit can still save the rows; any
    // other failure has ended it.
    if ((rc & 0xff) != SQLITE_BUSY) {
        inBatch_ = false;
        if (!sqlite3_get_autocommit(db())) sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite::throwSqlite(db(), rc, "commit the rows stored in " + path_);
}

void GeodatabaseFile::beginSection() {
    if (inSection_) throw HostError(err::GdbIo, "A gage's rows are being written to " + path_ + " already.");
    commit();
    beginStore();
    inSection_ = true;
}

void GeodatabaseFile::keepSection() {
    inSection_ = false;
    commit();
}

void GeodatabaseFile::undoSection() noexcept {
    inSection_ = false;
    // The rows held back go into the transaction first, so that rolling it back takes them too.
    for (HeldRows* rows : std::vector<HeldRows*>(held_)) {
        try {
            rows->writeHeldRowsForFile();
        } catch (const HostError&) {
            // Dropped with the rest.
        }
    }
    if (inBatch_) {
        inBatch_ = false;
        if (!sqlite3_get_autocommit(db())) sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void GeodatabaseFile::throwWriteFailure(int rc, const std::string& what) {
    const bool batchLost = inBatch_ && sqlite3_get_autocommit(db());
    if (batchLost) inBatch_ = false;
    try {
        sqlite::throwSqlite(db(), rc, what);
    } catch (const HostError& e) {
        if (!batchLost) throw;
        throw HostError(e.number(), e.description() + " The rows stored since the last commit are lost.");
    }
}

}  // namespace durv::platform::geopackage
