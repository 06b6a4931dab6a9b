// A row value as the geodatabase hands it over: Null, a 16-bit or 32-bit integer,
// a double, a text, a calendar date or an instant (a date and a time of day in UTC).
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <variant>

namespace durv {

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const Date&) const = default;
};

// An instant in UTC, to the second: the date and the time of day there.
struct DateTime {
    Date date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    auto operator<=>(const DateTime&) const = default;
};

struct Null {
    bool operator==(const Null&) const = default;
};

using Value = std::variant<Null, std::int16_t, std::int32_t, double, std::string, Date, DateTime>;

inline bool isNull(const Value& v) { return std::holds_alternative<Null>(v); }

// Plain text of a value: numbers in plain decimal (doubles in the shortest form of up to
// 15 significant digits), dates as "YYYY-MM-DD", instants as "YYYY-MM-DDTHH:MM:SSZ", Null as
// the empty text.
std::string valueText(const Value& v);

// The date as "YYYY-MM-DD", the text form of dates in GeoPackage, PostgreSQL and the service.
std::string isoDateText(const Date& d);

// The instant as "YYYY-MM-DDTHH:MM:SSZ", the text form of GeoPackage DATETIME values in UTC.
std::string isoDateTimeText(const DateTime& t);

}  // namespace durv
