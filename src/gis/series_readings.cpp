// The conversions of a series reading.
#include "gis/series_readings.h"

#include <charconv>
#include <cmath>
#include <string>

#include "gis/instant.h"

namespace durv {

// Turns a row's variant values into the plain types of a reading. Each conversion tries the types
// it accepts in turn and reports anything else, Null included, as nothing or false. Days and
// instants both end as a day and a second of that day.
std::optional<std::int32_t> readingId(const Value& v) {
    if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (auto* i = std::get_if<std::int16_t>(&v)) return *i;
    // The bound is tested before the cast, because casting a double outside the 32-bit range is
    // undefined. 2147483646.7 still rounds to 2147483647, which fits.
    if (auto* d = std::get_if<double>(&v); d && std::isfinite(*d) && std::abs(*d) < 2147483647.0)
        return static_cast<std::int32_t>(std::nearbyint(*d));
    if (auto* s = std::get_if<std::string>(&v)) {
        std::int32_t n = 0;
        auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), n);
        // The whole text must be used up, so "12a" gives nothing.
        if (ec == std::errc() && end == s->data() + s->size()) return n;
    }
    return std::nullopt;
}

bool readingWhen(const Value& v, Date& day, int& second) {
    const auto instant = [&](const DateTime& t) {
        day = t.date;
        second = t.hour * 3600 + t.minute * 60 + t.second;
        return true;
    };
    if (auto* t = std::get_if<DateTime>(&v)) return instant(*t);
    if (auto* d = std::get_if<Date>(&v)) {
        day = *d;
        second = 0;
        return true;
    }
    if (auto* s = std::get_if<std::string>(&v)) {
        // 19 characters reach through the seconds. "2024-03-01T00:30:00+01:00" gives 2024-02-29
        // and second 84600; a text that does not parse falls through to its date part.
        if (s->size() >= 19 && (*s)[10] == 'T')
            if (auto t = parseStoredInstant(*s)) return instant(*t);
        // "YYYY-MM-DD" and whatever follows, as the cursor's texts give it.
        const auto num = [&](std::size_t from, std::size_t len, int& out) {
            auto [end, ec] = std::from_chars(s->data() + from, s->data() + from + len, out);
            return ec == std::errc() && end == s->data() + from + len;
        };
        Date d;
        if (s->size() >= 10 && (*s)[4] == '-' && (*s)[7] == '-' && num(0, 4, d.year) && num(5, 2, d.month) &&
            num(8, 2, d.day)) {
            // Parsed into a local first, so day stays untouched when a part fails.
            day = d;
            second = 0;
            return true;
        }
    }
    return false;
}

std::optional<double> readingNumber(const Value& v) {
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (auto* i = std::get_if<std::int16_t>(&v)) return *i;
    return std::nullopt;
}

}  // namespace durv
