// Numbers as the user types them into the date boxes.
#include "dialogs/typed_numbers.h"

#include "gis/error.h"
#include "gis/value_parse.h"

namespace durv {

// Turns typed date text into a 16-bit integer or into padded digits; both read it with
// parseNumber, but the first throws on bad text and the second returns an empty string.
std::int16_t toInt16(std::string_view text) {
    auto number = parseNumber(text);
    if (!number) throw HostError(err::TypeMismatch, "Type mismatch");
    auto whole = roundToWhole(*number, -32768.0, 32767.0);
    if (!whole) throw HostError(err::Overflow, "Overflow");
    return static_cast<std::int16_t>(*whole);
}

std::string datePartDigits(std::string_view text, std::size_t width) {
    const auto number = parseNumber(text);
    if (!number || *number < 0 || *number > 32767 || *number != static_cast<double>(static_cast<int>(*number)))
        return {};
    std::string digits = std::to_string(static_cast<int>(*number));
    // Pads but never cuts: 5 at width 2 gives "05", while 1998 keeps its four digits.
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

}  // namespace durv
