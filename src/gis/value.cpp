// Plain text of row values.
#include "gis/value.h"

#include <cstdio>
#include <string>

namespace durv {

namespace {
std::string doubleText(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}
}  // namespace

std::string isoDateText(const Date& d) {
    char buf[40];  // room for any int in each part
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string isoDateTimeText(const DateTime& t) {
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
