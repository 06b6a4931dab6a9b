// The reading of stored values as the fields read them.
#include "platform/geopackage/field_values.h"

#include <sqlite3.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "gis/instant.h"
#include "gis/value_parse.h"

namespace durv::platform::geopackage {

// Converts one column of the current result row by its field type, but gives way to how the value
// is stored, because an SQLite column can hold text or a fraction where its field expects a whole
// number.
Value sqliteColumnValue(sqlite3_stmt* stmt, int column, FieldType type, bool withTime) {
    const int storage = sqlite3_column_type(stmt, column);
    if (storage == SQLITE_NULL) return Null{};
    if (type == FieldType::Geometry || storage == SQLITE_BLOB) return Null{};
    // Taking the length from SQLite keeps text that contains zero bytes whole.
    auto text = [&] {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
    };
    switch (type) {
        case FieldType::OID:
        case FieldType::Integer:
        case FieldType::SmallInteger: {
            if (storage == SQLITE_TEXT) return text();
            if (storage == SQLITE_FLOAT) return sqlite3_column_double(stmt, column);
            const std::int64_t v = sqlite3_column_int64(stmt, column);
            // Tries the narrowest type first: in a SmallInteger field 300 becomes an int16, 40000
            // an int32 and 3000000000 a double.
            if (type == FieldType::SmallInteger && v >= std::numeric_limits<std::int16_t>::min() &&
                v <= std::numeric_limits<std::int16_t>::max())
                return static_cast<std::int16_t>(v);
            if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
                return static_cast<std::int32_t>(v);
            return static_cast<double>(v);
        }
        case FieldType::Single:
        case FieldType::Double:
            if (storage == SQLITE_TEXT) return text();
            return sqlite3_column_double(stmt, column);
        case FieldType::Date: {
            std::string t = text();
            if (withTime) {
                // Text that does not parse is returned as it stands, so the stored content is not
                // lost as a Null.
                if (auto instant = parseStoredInstant(t)) return *instant;
                return t;
            }
            // Only the first ten characters count, so "2020-05-01T13:45:00" gives 2020-05-01;
            // shorter text is passed whole.
            if (auto d = parseIsoDate(std::string_view(t).substr(0, 10))) return *d;
            return t;
        }
        case FieldType::String:
        case FieldType::Geometry:
            break;
    }
    return text();
}

}  // namespace durv::platform::geopackage
