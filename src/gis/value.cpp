// Plain text of row values.
#include "gis/value.h"

#include <cstdio>
#include <string>

namespace durv {

namespace {
// Turns row values into text: valueText picks the overload for the type held, and doubles and
// dates go on to helpers that format into a fixed local buffer.
std::string doubleText(double d) {
    char buf[32];
    // Fifteen digits hide binary rounding, so 0.1 + 0.2 gives "0.3".
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}
}  // namespace

std::string isoDateText(const Date& d) {
    char buf[40];  // room for any int in each part
    // Zero padding keeps the width for small parts: year 5 starts as "0005".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

namespace {
// `value` (0 to 10^width - 1) as `width` decimal digits at `at`.
void putDigits(char* at, int value, int width) {
    for (int k = width - 1; k >= 0; --k, value /= 10) at[k] = static_cast<char>('0' + value % 10);
}
bool within(int value, int largest) { return value >= 0 && value <= largest; }
}  // namespace

std::string isoDateTimeText(const DateTime& t) {
    // The text of every reading of a continuous record: written digit by digit rather than
    // through printf's format, the same text for every instant of the years 0 to 9999.
    if (within(t.date.year, 9999) && within(t.date.month, 99) && within(t.date.day, 99) && within(t.hour, 99) &&
        within(t.minute, 99) && within(t.second, 99)) {
        std::string text = "0000-00-00T00:00:00Z";
        putDigits(&text[0], t.date.year, 4);
        putDigits(&text[5], t.date.month, 2);
        putDigits(&text[8], t.date.day, 2);
        putDigits(&text[11], t.hour, 2);
        putDigits(&text[14], t.minute, 2);
        putDigits(&text[17], t.second, 2);
        return text;
    }
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.date.year, t.date.month, t.date.day, t.hour,
                  t.minute, t.second);
    return buf;
}

std::string valueText(const Value& v) {
    struct Visitor {
        std::string operator()(Null) const { return {}; }
        std::string operator()(std::int16_t i) const { return std::to_string(i); }
        std::string operator()(std::int32_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return doubleText(d); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const Date& d) const { return isoDateText(d); }
        std::string operator()(const DateTime& t) const { return isoDateTimeText(t); }
    };
    return std::visit(Visitor{}, v);
}

}  // namespace durv
