// One open personal geodatabase file: its SQLite connection, shared by the workspace and the
// tables opened from it, and the write batch that spans many row stores.
//
// Stores go into one open transaction that is committed when it holds many rows or has been
// open a while, when a table or workspace of the file is released, on ITable::flush(), and
// before any other operation on the file. Commits are synchronous (SQLite's FULL mode), so a
// committed row survives a killed process and a power cut.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/gdal/sqlite_db.h"

namespace durv::platform {

class GeodatabaseFile {
public:
    // The open file for the path: the connection already open in this process when there is
    // one for the same file, else a new one. Throws HostError: 53 missing, GdbNotAGeodatabase
    // (an Access file, any other file, a damaged file), GdbLocked, GdbReadOnly.
    static std::shared_ptr<GeodatabaseFile> open(const std::string& path);
    // Creates an empty geodatabase at path; the file appears whole or not at all.
    static void create(const std::string& path);

    GeodatabaseFile(const GeodatabaseFile&) = delete;
    GeodatabaseFile& operator=(const GeodatabaseFile&) = delete;
    ~GeodatabaseFile();

    const std::string& path() const { return path_; }
    sqlite3* db() const { return db_.get(); }

    // Makes sure the write batch is open; call before a row store.
    void beginStore();
    // Counts a stored row; commits when the batch is large or old.
    void rowStored();
    // Commits the open batch, if any. Throws HostError when the commit fails; a commit that
    // found the file busy keeps the batch open for the next try.
    void commit();

private:
    GeodatabaseFile(std::string path, sql::DatabasePtr db, dev_t device, ino_t inode);

    std::string path_;
    sql::DatabasePtr db_;
    dev_t device_;
    ino_t inode_;
    bool inBatch_ = false;
    int batchRows_ = 0;
    std::chrono::steady_clock::time_point batchStart_{};
};

}  // namespace durv::platform
