// Reads the number a discharge value text begins with, the same way in every locale.
#pragma once

#include <optional>
#include <string_view>

namespace durv {

// Blanks are ignored wherever they stand; the longest leading part that reads as a decimal
// number (optional sign, digits with an optional point, optional exponent) gives the value.
// The point is always the decimal separator. Nothing when the text has no such part (the
// empty text, a word such as "Ice" or "***"). A number beyond the double range throws
// HostError (overflow); one too small to represent gives zero.
std::optional<double> leadingNumber(std::string_view text);

}  // namespace durv
