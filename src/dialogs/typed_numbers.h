// Numbers as the user types them into the date boxes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace durv {

// The text converted to a 16-bit integer, halves rounded to even (the number as the value
// tests read it). Throws HostError: 13 when the text is not a number, 6 when it is outside
// -32768 to 32767.
std::int16_t toInt16(std::string_view text);

// The text of a date part as it goes into the request: the number's digits, at least `width`
// of them (" 9", "+9" and "9.0" give "09" for a width of 2). Empty when the text is not a
// whole number from 0 to 32767 (" 9.5"): the dialog refuses it as a date.
std::string datePartDigits(std::string_view text, std::size_t width);

}  // namespace durv
