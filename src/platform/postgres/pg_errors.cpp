// SQLSTATE classes and codes to the geodatabase's error numbers.
#include "platform/postgres/pg_errors.h"

#include <cctype>
#include <string_view>

#include "gis/error.h"

namespace durv::platform::postgres {

namespace {

// libpq's message on one line, without the closing newline.
std::string oneLine(const char* message) {
    // A null message becomes empty text and ends as "no reason given".
    std::string text = message ? message : "";
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    // Only line breaks inside the text are left by now: "a\nb\n" gives "a; b".
    std::string line;
    for (char c : text) {
        if (c == '\n') line += "; ";
        else line += c;
    }
    return line.empty() ? "no reason given" : line;
}

// Whole codes are tested before classes, because codes of one class part ways: 57014 counts as
// locked, 57P01 as a lost connection. A code not listed falls to its first two characters, so
// 23505 is class 23, a refused value.
int numberFor(std::string_view state) {
    if (state == "42P07" || state == "42710") return err::GdbTableExists;
    if (state == "42P01") return err::GdbTableNotFound;
    if (state == "3F000" || state == "3D000") return err::GdbNotAGeodatabase;
    if (state == "42501") return err::GdbReadOnly;
    if (state == "25006") return err::GdbReadOnly;  // a read-only transaction (a replica)
    if (state == "42602" || state == "42622" || state == "42939") return err::GdbBadName;
    if (state == "55P03" || state == "40P01" || state == "40001" || state == "57014") return err::GdbLocked;
    // An error without an SQLSTATE arrives here as empty text and is reported as GdbIo.
    if (state.size() != 5) return err::GdbIo;
    const std::string_view cls = state.substr(0, 2);
    if (cls == "22" || cls == "23") return err::GdbValueRefused;
    if (cls == "08" || state == "57P01" || state == "57P02" || state == "57P03") return err::GdbConnection;
    if (cls == "28") return err::PermissionDenied;
    return err::GdbIo;
}

}  // namespace

void throwConnectionLost(PGconn* conn, const std::string& what) {
    throw HostError(err::GdbConnection, "Cannot " + what + ": the connection to the database server was lost (" +
                                            oneLine(conn ? PQerrorMessage(conn) : nullptr) +
                                            "); what was not committed is not in the database.");
}

void throwStatementError(PGconn* conn, const PGresult* result, const std::string& what) {
    // throwConnectionLost() does not return, so below this line both the result and the connection
    // are there to be read.
    if (!result || !conn || PQstatus(conn) == CONNECTION_BAD) throwConnectionLost(conn, what);
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    // The primary text comes without the severity and detail that the connection's full message
    // may include; the detail is added separately below.
    std::string words = oneLine(primary ? primary : PQerrorMessage(conn));
    if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL))
        words += " (" + oneLine(detail) + ")";
    const int number = numberFor(state ? state : "");
    // A server that is shutting down can still send a proper error (57P01) before the connection
    // counts as bad. It gets the same closing words as throwConnectionLost().
    if (number == err::GdbConnection)
        words += "; what was not committed is not in the database";
    throw HostError(number, "Cannot " + what + ": " + words + ".");
}

void throwConnectError(PGconn* conn, const std::string& display) {
    // libpq returns a null connection only when it cannot allocate one, hence the fixed reason.
    const std::string reason = oneLine(conn ? PQerrorMessage(conn) : "out of memory");
    const std::string start = "Cannot connect to the database " + display + ": ";
    constexpr const char* places =
        "; put it in ~/.pgpass (or the file PGPASSFILE names), a service file or PGPASSWORD, never on the command "
        "line";
    // True when the server demanded a password and none was available. The login was then never
    // tried, so the message speaks of a missing password and not of a refused one.
    if (conn && PQconnectionNeedsPassword(conn))
        throw HostError(err::PermissionDenied, start + "the server asks for a password and none was found" + places + ".");
    if (conn && PQconnectionUsedPassword(conn))
        throw HostError(err::PermissionDenied, start + "the server refused the login (" + reason + ")" + places + ".");
    throw HostError(err::GdbConnection, start + reason + ".");
}

}  // namespace durv::platform::postgres
