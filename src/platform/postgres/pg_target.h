// A PostgreSQL database as the target of a run, named by a connection string: GDAL's form
// ("PG:dbname=hydro host=db.example user=durv") or libpq's URI ("postgresql://durv@db/hydro"),
// with the schema that holds the tables. Passwords are never taken from the string: libpq
// finds them in its own places (~/.pgpass, PGPASSFILE, a service file, PGPASSWORD).
#pragma once

#include <string>
#include <string_view>

namespace durv::platform::postgres {

inline constexpr const char* kDefaultSchema = "public";

struct Target {
    std::string conninfo;  // for libpq: keyword/value pairs, no password
    std::string schema;
    std::string display;   // GDAL's form, no password: messages, map documents, ogrinfo
};

// Whether the text names a database rather than a file: "PG:" (any letter case), or a
// "postgresql://" or "postgres://" URI.
bool isConnectionString(std::string_view text);

// Parses the connection string. The schema comes from `schema` when given, else from GDAL's
// "active_schema" keyword, else it is "public". Throws HostError (InvalidArgument) for a text
// libpq does not take, a password in it, or two different schemas; the message never repeats
// the text itself.
Target parseTarget(const std::string& text, const std::string& schema = {});

}  // namespace durv::platform::postgres
