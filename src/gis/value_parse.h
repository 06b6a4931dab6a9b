// Reading numbers and dates out of texts, the way the geodatabase and the value tests read
// them: locale-independent ("." is the decimal separator), whole text, blanks around allowed.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "gis/value.h"

namespace durv {

// Length of the longest leading decimal number of a text, [sign]digits[.digits][exponent]
// (".5" and "5." too; an exponent marker without digits is not part of it); 0 when none.
std::size_t leadingNumberLength(std::string_view text);

// A number written as [blanks][sign]digits[.digits][exponent][blanks] (".5" and "5." too);
// none for anything else, the empty text and numbers beyond the double range.
std::optional<double> parseNumber(std::string_view text);

// Rounds to the nearest whole number, a half to the even one, and tells whether the result
// lies in [minimum, maximum].
std::optional<double> roundToWhole(double value, double minimum, double maximum);

// A real Gregorian calendar date, year 1 or later.
bool isCalendarDate(int year, int month, int day);

// "YYYY-MM-DD" exactly (blanks around allowed), a real date.
std::optional<Date> parseIsoDate(std::string_view text);

// A date as a user types it: "YYYY-MM-DD" or "M/D/YYYY" (month first; one or two digits for
// month and day, four for the year), a real date.
std::optional<Date> parseDateText(std::string_view text);

}  // namespace durv
