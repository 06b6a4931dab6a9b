// Stored values of a personal geodatabase read as its fields read them. (What a field accepts
// is gis/field_conversion.h, shared with the other targets.)
#pragma once

#include "gis/host.h"

struct sqlite3_stmt;

namespace durv::platform::geopackage {

// The value of a result column read as a field of that type reads it: Null for NULL and for
// blobs (geometry), whole numbers as int16 (short) or int32 (long) where they fit, dates from
// their "YYYY-MM-DD" start, instants (withTime) from their DATETIME text; anything stored
// otherwise is given as its text.
Value sqliteColumnValue(sqlite3_stmt* stmt, int column, FieldType type, bool withTime = false);

}  // namespace durv::platform::geopackage
