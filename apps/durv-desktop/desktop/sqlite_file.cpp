// Direct reads of SQLite files.
#include "desktop/sqlite_file.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace durv::desktop {

// Recognises an SQLite file by its first 16 bytes, the 15 characters of the signature and its
// closing zero byte, and opens such files on connections without SQLite's own mutex, so that one
// connection may serve only one thread at a time.
bool isSqliteFile(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    char header[16] = {};
    std::ifstream in(path, std::ios::binary);
    return in.read(header, sizeof header) && std::memcmp(header, "SQLite format 3", 16) == 0;
}

platform::sqlite::DatabasePtr openSqliteReadOnly(const std::string& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before the result is checked, because a failed open can still leave a handle that
    // holds the error text and must be closed.
    platform::sqlite::DatabasePtr db(raw);
    if (rc != SQLITE_OK) platform::sqlite::throwSqlite(db.get(), rc, "open " + path);
    sqlite3_busy_timeout(db.get(), 2000);
    return db;
}

}  // namespace durv::desktop
