// Queries on a connection opened and closed for each.
#include "support/sqlite_query.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace durv::test {

// Runs one SQL text on a connection opened for this call and closed before it returns, so that
// nothing stays open or locked between queries. Rows are stepped one by one and their first column
// is gathered as text; queryValue keeps the first of these values. Smart pointers hold the
// connection and the statement, so the throwing paths release both.
std::vector<std::string> queryColumn(const std::string& path, const std::string& sql, SqliteAccess access) {
    sqlite3* raw = nullptr;
    const int flags = access == SqliteAccess::ReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    const int opened = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // Owned before the check, since SQLite usually hands back a handle even when the open fails,
    // and it must be closed too.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
    if (opened != SQLITE_OK) throw std::runtime_error("cannot open " + path + ": " + sqlite3_errstr(opened));
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(raw));
    // Declared after `db` and so destroyed before it: sqlite3_close refuses to close a connection
    // that still has a statement.
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owned(statement, sqlite3_finalize);
    std::vector<std::string> values;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        values.emplace_back(text ? text : "");
    }
    // The loop ends on the last row and on an error alike; only SQLITE_DONE means that all rows
    // were read.
    if (rc != SQLITE_DONE) throw std::runtime_error(sql + ": " + sqlite3_errmsg(raw));
    return values;
}

std::string queryValue(const std::string& path, const std::string& sql, SqliteAccess access) {
    const auto values = queryColumn(path, sql, access);
    return values.empty() ? std::string() : values.front();
}

}  // namespace durv::test
