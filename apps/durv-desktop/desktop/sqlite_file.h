// The desktop's direct reads of GeoPackage and personal geodatabase files: whether a table's
// source is an SQLite file, and a read-only connection of one's own to it, for the readers
// that go round the row-by-row cursor (the attribute table, the hydrograph).
#pragma once

#include <string>

#include "platform/sqlite/sqlite_db.h"

namespace durv::desktop {

// Whether the file at the path begins as an SQLite database does.
bool isSqliteFile(const std::string& path);

// A read-only connection that waits up to 2 s for a writer's lock. Throws HostError when the
// file cannot be opened.
platform::sqlite::DatabasePtr openSqliteReadOnly(const std::string& path);

}  // namespace durv::desktop
