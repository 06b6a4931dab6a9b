// What a field of the personal geodatabase accepts: the conversion of a value handed to
// IRow::setValue into the value stored, done the way the geodatabase converts.
#pragma once

#include "gis/host.h"

struct sqlite3_stmt;

namespace durv::platform::geopackage {

// The value as the field stores it: Null, int16 (short), int32 (long), double (single and
// double; singles rounded to single precision), text, Date, or DateTime for a date field with
// a time of day. Throws HostError
// (GdbValueRefused) naming the field and the value when the field does not accept it.
Value convertForField(const Field& field, const Value& value);

// The value of a result column read as a field of that type reads it: Null for NULL and for
// blobs (geometry), whole numbers as int16 (short) or int32 (long) where they fit, dates from
// their "YYYY-MM-DD" start, instants (withTime) from their DATETIME text; anything stored
// otherwise is given as its text.
Value sqliteColumnValue(sqlite3_stmt* stmt, int column, FieldType type, bool withTime = false);

}  // namespace durv::platform::geopackage
