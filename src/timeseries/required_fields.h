// Checks a table's field list against a schema of required names and types and finds the
// positions of those fields; shared by the time series and type table checks.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "gis/host.h"

namespace durv {

struct RequiredField {
    std::string_view name;
    FieldType type;
};

// The positions of the required fields, in the schema's order, when the list holds at least
// minimumCount fields and every required name is present with its type; nothing otherwise.
// Names are found as the field list finds them.
template <std::size_t N>
std::optional<std::array<int, N>> findRequiredFields(const Fields& fields,
                                                     const std::array<RequiredField, N>& schema,
                                                     int minimumCount) {
    if (fields.fieldCount() < minimumCount) return std::nullopt;
    std::array<int, N> positions{};
    for (std::size_t k = 0; k < N; ++k) {
        const int index = fields.findField(schema[k].name);
        if (index < 0 || fields.field(index).type != schema[k].type) return std::nullopt;
        positions[k] = index;
    }
    return positions;
}

}  // namespace durv
