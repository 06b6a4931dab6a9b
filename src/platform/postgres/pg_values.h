// Values as the server writes them in text form, read as the fields read them: the cursor's
// rows, a series' readings and the attribute table's pages all read them so.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

#include "gis/host.h"

namespace durv::platform::postgres {

// A whole number written exactly; nothing for anything else.
template <class Int>
std::optional<Int> wholeFrom(std::string_view text) {
    Int value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A value of the field as the server wrote it (not NULL): numbers, dates and instants (the
// session's time zone is UTC) as their types; what no field type reads (dates BC, "infinity")
// stays text.
Value valueFrom(const Field& field, std::string_view text);

}  // namespace durv::platform::postgres
