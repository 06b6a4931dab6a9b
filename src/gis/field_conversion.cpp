// Value conversion into the fields of time series tables, as the geodatabase converts.
#include "gis/field_conversion.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "gis/error.h"
#include "gis/instant.h"
#include "gis/value_parse.h"

namespace durv {

namespace {

// Converts a value into the form a field stores, or throws GdbValueRefused with the field, the
// value and the reason. convertForField lets Null through, then chooses by field type: numeric
// types draw a double from numberOf and check it against their own limits, and date fields that
// hold a time of day go to instantForField. Each rejection ends in refuse, which never returns, so
// the code after a failed check may use the value as checked. Nothing is kept between calls.
[[noreturn]] void refuse(const Field& field, const Value& value, const char* why) {
    // Texts are quoted so that the text "12" reads differently from the number 12, and an empty
    // text still shows as "".
    std::string shown = std::holds_alternative<std::string>(value) ? "\"" + valueText(value) + "\"" : valueText(value);
    throw HostError(err::GdbValueRefused,
                    "The field " + field.name + " does not accept the value " + shown + ": " + why + ".");
}

// A number out of any value kind, or none for texts that are not numbers and for dates.
std::optional<double> numberOf(const Value& value) {
    // A double holds both integer kinds exactly, so the range checks of the callers see the number
    // unchanged.
    if (auto i = std::get_if<std::int16_t>(&value)) return *i;
    if (auto i = std::get_if<std::int32_t>(&value)) return *i;
    if (auto d = std::get_if<double>(&value)) return *d;
    if (auto s = std::get_if<std::string>(&value)) return parseNumber(*s);
    return std::nullopt;
}

// The limits of Int go into the rounding, so the final cast always fits: 40000 is refused for
// int16, whose maximum is 32767, and stored for int32.
template <class Int>
Value wholeNumber(const Field& field, const Value& value) {
    auto number = numberOf(value);
    if (!number) refuse(field, value, "it is not a number");
    auto whole = roundToWhole(*number, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max());
    if (!whole) refuse(field, value, "it is outside the field's range");
    return static_cast<Int>(*whole);
}

// A date and time field takes instants, texts of instants with their UTC offset (or "Z"), and
// days, which become their midnight in UTC.
Value instantForField(const Field& field, const Value& value) {
    if (const auto* t = std::get_if<DateTime>(&value)) {
        if (!isCalendarDate(t->date.year, t->date.month, t->date.day)) refuse(field, value, "it is not a real date");
        return value;
    }
    if (const auto* d = std::get_if<Date>(&value)) {
        if (!isCalendarDate(d->year, d->month, d->day)) refuse(field, value, "it is not a real date");
        return DateTime{*d, 0, 0, 0};
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        // A bare day is tried first and becomes midnight UTC; only other texts must carry an
        // offset.
        if (auto day = parseIsoDate(*s)) return DateTime{*day, 0, 0, 0};
        const ParsedInstant parsed = parseIsoInstant(*s);
        if (parsed.utc) return *parsed.utc;
        if (parsed.problem == InstantProblem::NoOffset)
            refuse(field, value, "its time of day has no UTC offset (write it as YYYY-MM-DDTHH:MM:SSZ)");
        refuse(field, value, "it is not a date and time written as YYYY-MM-DDTHH:MM:SSZ");
    }
    refuse(field, value, "it is not a date and time");
}

}  // namespace

Value convertForField(const Field& field, const Value& value) {
    // Tested before the type, so Null passes for every field, object identifier and geometry
    // fields included.
    if (isNull(value)) return value;
    switch (field.type) {
        case FieldType::SmallInteger:
            return wholeNumber<std::int16_t>(field, value);
        case FieldType::Integer:
            return wholeNumber<std::int32_t>(field, value);
        case FieldType::Single: {
            auto number = numberOf(value);
            if (!number) refuse(field, value, "it is not a number");
            // Must precede the cast, because converting a double beyond float's range is
            // undefined. The result is widened again: 0.1 is stored as about 0.100000001.
            if (std::fabs(*number) > FLT_MAX) refuse(field, value, "it is outside the field's range");
            return static_cast<double>(static_cast<float>(*number));
        }
        case FieldType::Double: {
            auto number = numberOf(value);
            if (!number) refuse(field, value, "it is not a number");
            return *number;
        }
        case FieldType::String: {
            std::string text = valueText(value);
            // A text that is too long is refused, never cut short. Numbers and dates are accepted
            // too, as the text valueText gives them.
            if (field.length > 0 && text.size() > static_cast<std::size_t>(field.length))
                refuse(field, value, ("it is longer than " + std::to_string(field.length) + " characters").c_str());
            return text;
        }
        case FieldType::Date:
            if (field.withTime) return instantForField(field, value);
            // Even an instant at midnight is refused here, so a time of day is never dropped
            // silently.
            if (std::holds_alternative<DateTime>(value)) refuse(field, value, "the field holds days without a time of day");
            if (std::holds_alternative<Date>(value)) {
                const Date& d = std::get<Date>(value);
                if (!isCalendarDate(d.year, d.month, d.day)) refuse(field, value, "it is not a real date");
                return value;
            }
            if (auto s = std::get_if<std::string>(&value)) {
                if (auto d = parseIsoDate(*s)) return *d;
                refuse(field, value, "it is not a date written as YYYY-MM-DD");
            }
            refuse(field, value, "it is not a date");
        case FieldType::OID:
            refuse(field, value, "the object identifier is assigned by the geodatabase");
        case FieldType::Geometry:
            refuse(field, value, "a geometry field takes no attribute values");
    }
    // Reached only when the type holds a number outside the enumeration, since each case returns
    // or refuses.
    refuse(field, value, "the field type is unknown");
}

}  // namespace durv
