// SQLite handle owners and error translation.
#include "platform/sqlite/sqlite_db.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "gis/error.h"

namespace durv::platform::sqlite {

// sqlite3_close_v2 ignores null, and with statements still open it defers the real close until the
// last one is finalized, so a DatabasePtr may be destroyed before its StatementPtrs.
void DatabaseCloser::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
void StatementFinalizer::operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }

// Doubling each inner quote keeps it from ending the identifier: a"b becomes "a""b". The two
// reserved extra characters are the outer quotes.
std::string quoteIdentifier(std::string_view name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void throwSqlite(sqlite3* db, int rc, const std::string& what) {
    // The connection's message describes its most recent failed call, so call this before using db
    // again. Without a connection, only the generic text for rc is available.
    const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // The low byte is the primary code; extended codes add detail above it. SQLITE_BUSY_SNAPSHOT,
    // 517, masks to 5, SQLITE_BUSY, and so counts as locked.
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw HostError(err::GdbLocked,
                            "Cannot " + what + ": the geodatabase is locked by another program.");
        case SQLITE_READONLY:
        case SQLITE_PERM:
            throw HostError(err::GdbReadOnly, "Cannot " + what + ": the geodatabase is read-only.");
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            throw HostError(err::GdbNotAGeodatabase,
                            "Cannot " + what + ": the file is damaged or not a personal geodatabase (" +
                                detail + ").");
        case SQLITE_CANTOPEN:
            throw HostError(err::GdbIo, "Cannot " + what + ": the file cannot be opened (" + detail + ").");
        case SQLITE_FULL:
            throw HostError(err::GdbIo, "Cannot " + what + ": the disk is full.");
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
            throw HostError(err::GdbValueRefused, "Cannot " + what + ": " + detail + ".");
        default:
            throw HostError(err::GdbIo, "Cannot " + what + ": " + detail + ".");
    }
}

StatementPtr prepare(sqlite3* db, std::string_view sqlText, const std::string& what) {
    sqlite3_stmt* raw = nullptr;
    // The length is passed because a string_view need not end in a zero byte. The persistent flag
    // tells SQLite that the statement will be kept and reused.
    const int rc = sqlite3_prepare_v3(db, sqlText.data(), static_cast<int>(sqlText.size()),
                                      SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    StatementPtr stmt(raw);
    if (rc != SQLITE_OK) throwSqlite(db, rc, what);
    return stmt;
}

StatementPtr prepareIfValid(sqlite3* db, std::string_view sqlText) {
    sqlite3_stmt* raw = nullptr;
    // The result code is dropped because SQLite leaves raw null on any error, be it a missing
    // table or a syntax error. Callers must test the pointer.
    sqlite3_prepare_v2(db, sqlText.data(), static_cast<int>(sqlText.size()), &raw, nullptr);
    return StatementPtr(raw);
}

void exec(sqlite3* db, const char* sqlText, const std::string& what) {
    const int rc = sqlite3_exec(db, sqlText, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throwSqlite(db, rc, what);
}

bool tableExists(sqlite3* db, std::string_view name, const std::string& what) {
    auto stmt = prepare(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", what);
    // SQLITE_STATIC makes SQLite read the caller's characters without copying them; name outlives
    // the statement, which is finalized on return.
    sqlite3_bind_text(stmt.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throwSqlite(db, rc, what);
}

bool isSqliteFile(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    char header[16] = {};
    std::ifstream in(path, std::ios::binary);
    // The 16 bytes compared are the 15 visible characters and the literal's terminating zero. A
    // file shorter than that fails the read and gives false.
    return in.read(header, sizeof header) && std::memcmp(header, "SQLite format 3", 16) == 0;
}

DatabasePtr openReadOnly(const std::string& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands back a handle even when opening fails. Owning it before the check lets
    // throwSqlite read its message and still closes it as the exception leaves.
    DatabasePtr db(raw);
    if (rc != SQLITE_OK) throwSqlite(db.get(), rc, "open " + path);
    sqlite3_busy_timeout(db.get(), 2000);
    return db;
}

std::string libraryVersion() { return sqlite3_libversion(); }

}  // namespace durv::platform::sqlite
