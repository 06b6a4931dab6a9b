// The server's and libpq's failures as HostError: the geodatabase's error numbers, and words
// that say what failed and what to do. Passwords never reach a message (DURV takes none).
#pragma once

#include <libpq-fe.h>

#include <string>

namespace durv::platform::postgres {

// A statement that failed: by its SQLSTATE, or as a lost connection when libpq says so.
// `what` is the operation ("write the rows of DailyFlow in PG:dbname=hydro").
[[noreturn]] void throwStatementError(PGconn* conn, const PGresult* result, const std::string& what);

// A connection that did not open: a missing or refused password as PermissionDenied with the
// places libpq takes one from, anything else as GdbConnection.
[[noreturn]] void throwConnectError(PGconn* conn, const std::string& display);

// The connection broke while rows were sent (COPY): GdbConnection.
[[noreturn]] void throwConnectionLost(PGconn* conn, const std::string& what);

}  // namespace durv::platform::postgres
