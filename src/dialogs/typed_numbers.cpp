// Numbers as the user types them into the date boxes.
#include "dialogs/typed_numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "gis/error.h"

namespace durv {

std::optional<double> typedNumber(std::string_view text) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars would take "inf" and "nan"; a typed number starts with a digit or a point.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;

    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

std::int16_t toInt16(std::string_view text) {
    auto number = typedNumber(text);
    if (!number) throw HostError(err::TypeMismatch, "Type mismatch");
    const double rounded = std::nearbyint(*number);  // the default rounding mode: halves to even
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) throw HostError(err::Overflow, "Overflow");
    return static_cast<std::int16_t>(rounded);
}

}  // namespace durv
