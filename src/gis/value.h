// A row value as the geodatabase hands it over: Null, a 16-bit or 32-bit integer,
// a double, a text or a calendar date.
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

struct Null {
    bool operator==(const Null&) const = default;
};

using Value = std::variant<Null, std::int16_t, std::int32_t, double, std::string, Date>;

inline bool isNull(const Value& v) { return std::holds_alternative<Null>(v); }

// Plain text of a value: numbers in plain decimal (doubles in the shortest form of up to
// 15 significant digits), dates as "YYYY-MM-DD", Null as the empty text.
std::string valueText(const Value& v);

// The date as "YYYY-MM-DD", the text form of dates in GeoPackage, PostgreSQL and the service.
std::string isoDateText(const Date& d);

}  // namespace durv
