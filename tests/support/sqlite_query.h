// Reading a SQLite file from a connection of its own, as another program would: what the
// tests check of the files DURV writes.
#pragma once

#include <string>
#include <vector>

namespace durv::test {

// Read-write for the first reader after a killed writer: only a writer rolls back the hot
// journal such a writer leaves.
enum class SqliteAccess { ReadOnly, ReadWrite };

// The first column of every row the query yields, as text ("" for Null). Throws
// std::runtime_error when the file does not open or the SQL fails.
std::vector<std::string> queryColumn(const std::string& path, const std::string& sql,
                                     SqliteAccess access = SqliteAccess::ReadOnly);
// The first row's first column; empty when there is no row.
std::string queryValue(const std::string& path, const std::string& sql, SqliteAccess access = SqliteAccess::ReadOnly);

}  // namespace durv::test
