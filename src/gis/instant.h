// Instants as the service writes them (ISO 8601 with a UTC offset) and as tables store them
// (GeoPackage DATETIME, "YYYY-MM-DDTHH:MM:SSZ"), and the arithmetic the request windows need.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "gis/value.h"

namespace durv {

// Why a text is not an instant with its offset: it is none at all, or it lacks the offset
// that says which UTC instant its local time is.
enum class InstantProblem { NotAnInstant, NoOffset };

// "YYYY-MM-DDTHH:MM[:SS[.fraction]]" followed by "Z" or an offset "+HH:MM", "-HHMM", "+HH",
// turned into UTC; a fraction of a second is dropped. Anything else is refused with the
// problem (a local time without an offset is never guessed at).
struct ParsedInstant {
    std::optional<DateTime> utc;
    InstantProblem problem = InstantProblem::NotAnInstant;
};
ParsedInstant parseIsoInstant(std::string_view text);

// A stored DATETIME value: an instant as above, or one without an offset (the GeoPackage's
// values are UTC), a blank instead of the "T", or a date alone (its midnight, UTC).
std::optional<DateTime> parseStoredInstant(std::string_view text);

// Seconds since 1970-01-01T00:00:00Z, and back.
std::int64_t epochSeconds(const DateTime& t);
DateTime fromEpochSeconds(std::int64_t seconds);

}  // namespace durv
