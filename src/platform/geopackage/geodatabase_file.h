// One open personal geodatabase file: its SQLite connection, shared by the workspace and the
// tables opened from it, and the write batch that spans many row stores.
//
// Stores go into one open transaction that is committed when it holds many rows or has been
// open a while, when a table or workspace of the file is released, on ITable::flush(), and
// before any other operation on the file. While the file is written it runs with a
// write-ahead log: a commit then costs no sync, yet a committed row survives a killed process
// and a power cut never damages the file (it may lose the commits since the last
// checkpoint). When the file is closed it goes back to the journal mode it had, so readers
// and network shares see an ordinary GeoPackage again.
//
// Tables may hold stored rows back to write them many to a statement; they register here, and
// every commit (so every other operation on the file) writes the rows held back first.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/sqlite/sqlite_db.h"

namespace durv::platform::geopackage {

// A table's rows stored but held back for its next many-row statement.
class HeldRows {
public:
    // Writes them, for a commit asked for by some other call on the file. Throws HostError.
    virtual void writeHeldRowsForFile() = 0;

protected:
    ~HeldRows() = default;
};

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

    // Makes sure the write batch is open; call before a row is written.
    void beginStore();
    // Counts a stored row; true when the batch is large or old enough to be committed.
    bool countRow();
    // Registers a table holding rows back until it has written them (releaseRows).
    void holdRows(HeldRows* rows);
    void releaseRows(HeldRows* rows);
    // Writes the rows every table holds back, then commits the open batch, if any. Throws
    // HostError when writing or committing fails: the first failure, after the other tables'
    // rows have been written and committed. A commit that found the file busy keeps the
    // batch open for the next try.
    void commit();
    // One gage's writing as a whole (update runs): commits what is open, then holds every
    // commit back (commit() only writes the rows held back) until the section is kept, which
    // commits it, or undone, which rolls back everything written since it began.
    void beginSection();
    void keepSection();
    void undoSection() noexcept;
    // Throws the HostError of a failed row write (`rc`, `what` as in sqlite::throwSqlite). When
    // SQLite rolled the whole batch back (it does so for some I/O failures) the batch is
    // over, and the message says that the rows stored since the last commit are lost.
    [[noreturn]] void throwWriteFailure(int rc, const std::string& what);

    struct Registry;

private:
    GeodatabaseFile(std::string path, sqlite::DatabasePtr db, dev_t device, ino_t inode);
    void enterWriteAheadLog();
    void leaveWriteAheadLog() noexcept;

    std::shared_ptr<Registry> registry_;  // keeps the registry while the file is open
    std::string path_;
    sqlite::DatabasePtr db_;
    dev_t device_;
    ino_t inode_;
    bool inBatch_ = false;
    bool logChecked_ = false;
    // The journal mode to give back when the file is closed; empty when it keeps its own.
    std::string journalModeToRestore_;
    bool inSection_ = false;
    std::vector<HeldRows*> held_;
    int batchRows_ = 0;
    std::chrono::steady_clock::time_point batchStart_{};
};

}  // namespace durv::platform::geopackage
