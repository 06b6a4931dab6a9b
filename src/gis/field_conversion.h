// What a field of a time series table accepts: the conversion of a value handed to
// IRow::setValue into the value stored, done the way the personal geodatabase converts, so that
// every kind of target stores the same values.
#pragma once

#include "gis/host.h"

namespace durv {

// The value as the field stores it: Null, int16 (short), int32 (long), double (single and
// double; singles rounded to single precision), text, Date, or DateTime for a date field with
// a time of day. Throws HostError (GdbValueRefused) naming the field and the value when the
// field does not accept it.
Value convertForField(const Field& field, const Value& value);

}  // namespace durv
