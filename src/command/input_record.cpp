// Conversions of the input record's texts and of a gage's values.
#include "command/input_record.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "gis/error.h"
#include "gis/value_parse.h"

namespace durv {

namespace {

// Converts the dialogs' texts and a gage's field values into the types a run works with. Whatever
// does not convert raises HostError instead of getting a default, so a bad flag or index stops
// readInputRecord before a record is returned.
[[noreturn]] void typeMismatch() { throw HostError(err::TypeMismatch, "Type mismatch"); }

bool flagFromText(const std::string& text) {
    if (text == "True") return true;
    if (text == "False") return false;
    typeMismatch();
}

// The whole text must be a number: "12a" stops before the end and is refused, as are an empty text
// and one beyond the int range, while "-1" passes.
int indexFromText(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) typeMismatch();
    return value;
}

std::int32_t roundToInt32(double value) {
    // NaN would pass both range comparisons below, so it has to be caught here, before the cast.
    if (!std::isfinite(value)) throw HostError(err::Overflow, "Overflow");
    const double rounded = std::nearbyint(value);  // the default rounding: half to even
    // Tested after rounding: 2147483647.4 becomes 2147483647 and fits, 2147483647.5 becomes
    // 2147483648 and overflows.
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
        throw HostError(err::Overflow, "Overflow");
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

InputRecord readInputRecord(const std::vector<std::string>& in) {
    // The indexing below is unchecked, so the size is tested first; in[6] is required but not
    // read.
    if (in.size() < 16) throw HostError(err::InvalidArgument, "Subscript out of range");
    InputRecord r;
    r.beginMonth = in[0];
    r.beginDay = in[1];
    r.beginYear = in[2];
    r.endMonth = in[3];
    r.endDay = in[4];
    r.endYear = in[5];
    r.folder = in[7];
    r.databaseName = in[8];
    r.databaseExists = flagFromText(in[9]);
    r.tableName = in[10];
    r.tableExists = flagFromText(in[11]);
    r.featureIdField = indexFromText(in[12]);
    r.typeField = indexFromText(in[13]);
    r.dateField = indexFromText(in[14]);
    r.valueField = indexFromText(in[15]);
    return r;
}

std::string zeroFillSiteNumber(std::string siteNumber) {
    // "1636500" has 7 characters and becomes "01636500".
    if (siteNumber.size() < 8) siteNumber.insert(0, 8 - siteNumber.size(), '0');
    return siteNumber;
}

std::int32_t featureIdFromValue(const Value& value) {
    if (auto v = std::get_if<std::int16_t>(&value)) return *v;
    if (auto v = std::get_if<std::int32_t>(&value)) return *v;
    if (auto v = std::get_if<double>(&value)) return roundToInt32(*v);
    if (auto v = std::get_if<std::string>(&value)) {
        // Numeric text converts as a number would, whatever the process's locale.
        const auto number = parseNumber(*v);
        if (!number) typeMismatch();
        return roundToInt32(*number);
    }
    typeMismatch();
}

}  // namespace durv
