// Values from the server's text form.
#include "platform/postgres/pg_values.h"

#include <string>

#include "gis/instant.h"
#include "gis/value_parse.h"

namespace durv::platform::postgres {

// Each case returns once its parse succeeds and otherwise breaks to the final return, so the
// caller must be ready for text from a numeric or date field.
Value valueFrom(const Field& field, std::string_view text) {
    switch (field.type) {
        case FieldType::SmallInteger:
            if (auto v = wholeFrom<std::int16_t>(text)) return *v;
            break;
        case FieldType::Integer:
        case FieldType::OID:
            if (auto v = wholeFrom<std::int32_t>(text)) return *v;
            // Reached only when 32 bits are too few: 3000000000 comes back as the double
            // 3000000000.0, exact for magnitudes up to 2^53. Table creation makes OID columns
            // bigint, so such identifiers can occur.
            if (auto v = wholeFrom<std::int64_t>(text)) return static_cast<double>(*v);
            break;
        case FieldType::Single:
        case FieldType::Double: {
            double v = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            // A number followed by other characters, or one out of double's range such as 1e400,
            // stays text.
            if (ec == std::errc() && end == text.data() + text.size()) return v;
            break;
        }
        case FieldType::Date:
            if (field.withTime) {
                if (auto t = parseStoredInstant(text)) return *t;  // the session's time zone is UTC
                break;
            }
            if (auto d = parseIsoDate(text.substr(0, 10)); d && (text.size() == 10 || text[10] == ' ')) return *d;
            break;
        case FieldType::String:
        case FieldType::Geometry:
            break;
    }
    return std::string(text);
}

}  // namespace durv::platform::postgres
