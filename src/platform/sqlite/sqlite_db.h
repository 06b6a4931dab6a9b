// Thin owners of SQLite handles (connection and prepared statement), identifier quoting, and
// the translation of SQLite result codes into HostError numbers of the geodatabase range.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace durv::platform::sqlite {

struct DatabaseCloser {
    void operator()(sqlite3* db) const noexcept;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const noexcept;
};
using DatabasePtr = std::unique_ptr<sqlite3, DatabaseCloser>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// "name" with embedded quotes doubled: the only way a table or field name reaches SQL text.
std::string quoteIdentifier(std::string_view name);

// Throws the HostError that fits an SQLite result code; `what` says what failed ("store a row
// in Flow", "open /data/a.mdb") and is the start of the description.
[[noreturn]] void throwSqlite(sqlite3* db, int rc, const std::string& what);

StatementPtr prepare(sqlite3* db, std::string_view sqlText, const std::string& what);
// The statement, or none when it does not prepare (a table that may be missing).
StatementPtr prepareIfValid(sqlite3* db, std::string_view sqlText);
// Runs SQL text that returns no rows (may hold several statements).
void exec(sqlite3* db, const char* sqlText, const std::string& what);

// Whether the file at the path begins as an SQLite database does.
bool isSqliteFile(const std::string& path);
// A read-only connection of one's own, for readers beside the file's writer (on threads of
// their own: no mutex of SQLite's), that waits up to 2 s for a writer's lock. Throws
// HostError when the file cannot be opened.
DatabasePtr openReadOnly(const std::string& path);

// The version of the SQLite library in use, "3.40.1".
std::string libraryVersion();

// Whether the main database has a table of exactly this name (the GeoPackage tables are
// looked up by their lower-case names).
bool tableExists(sqlite3* db, std::string_view name, const std::string& what);

}  // namespace durv::platform::sqlite
