// Numbers as the user types them into the date boxes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace durv {

// The number a text reads as: blanks around it, an optional sign, digits with one
// optional decimal point and an optional exponent. None for anything else.
std::optional<double> typedNumber(std::string_view text);

// The text converted to a 16-bit integer, halves rounded to even. Throws HostError: 13
// when the text is not a number, 6 when it is outside -32768 to 32767.
std::int16_t toInt16(std::string_view text);

}  // namespace durv
