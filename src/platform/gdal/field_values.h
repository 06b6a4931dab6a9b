// What a field of the personal geodatabase accepts: the conversion of a value handed to
// IRow::setValue into the value stored, done the way the geodatabase converts.
#pragma once

#include "gis/host.h"

namespace durv::platform {

// The value as the field stores it: Null, int16 (short), int32 (long), double (single and
// double; singles rounded to single precision), text or Date. Throws HostError
// (GdbValueRefused) naming the field and the value when the field does not accept it.
Value convertForField(const Field& field, const Value& value);

}  // namespace durv::platform
