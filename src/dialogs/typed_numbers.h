// Numbers as the user types them into the date boxes.
#pragma once

#include <cstdint>
#include <string_view>

namespace durv {

// The text converted to a 16-bit integer, halves rounded to even (the number as the value
// tests read it). Throws HostError: 13 when the text is not a number, 6 when it is outside
// -32768 to 32767.
std::int16_t toInt16(std::string_view text);

}  // namespace durv
