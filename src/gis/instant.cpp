// Reading, writing and counting instants.
#include "gis/instant.h"

#include <chrono>

#include "gis/value_parse.h"

namespace durv {

namespace {

// Reads ISO 8601 texts by hand and converts between calendar fields and a count of seconds. Both
// parsers let localPart read the date and time, then hand whatever follows pos to offsetMinutes.
// The offset is taken off in seconds, through epochSeconds and back through fromEpochSeconds, so
// that a carry over midnight, a month or a year falls out of the day count. The parsers differ in
// the separators they allow and in what a missing offset means.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Exactly `count` digits at pos.
std::optional<int> digits(std::string_view text, std::size_t& pos, std::size_t count) {
    if (pos + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (!isDigit(text[pos + k])) return std::nullopt;
        value = value * 10 + (text[pos + k] - '0');
    }
    // pos moves only on success; a failed read leaves it at the first digit expected.
    pos += count;
    return value;
}

// The date and time of day at the start of the text; pos is left after the seconds (and a
// dropped fraction). `separators` are the characters allowed between date and time.
std::optional<DateTime> localPart(std::string_view text, std::size_t& pos, std::string_view separators) {
    const auto date = text.size() >= 10 ? parseIsoDate(text.substr(0, 10)) : std::nullopt;
    // 16 characters are the shortest form, "YYYY-MM-DDTHH:MM"; testing the length first keeps
    // text[10] in range.
    if (!date || text.size() < 16 || separators.find(text[10]) == std::string_view::npos) return std::nullopt;
    pos = 11;
    const auto hour = digits(text, pos, 2);
    if (!hour || pos >= text.size() || text[pos++] != ':') return std::nullopt;
    const auto minute = digits(text, pos, 2);
    if (!minute) return std::nullopt;
    int second = 0;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        const auto s = digits(text, pos, 2);
        if (!s) return std::nullopt;
        second = *s;
        if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
            const std::size_t start = ++pos;
            while (pos < text.size() && isDigit(text[pos])) ++pos;
            // A point or comma needs a digit after it: "12:30:05.250" gives second 5, "12:30:05."
            // is refused.
            if (pos == start) return std::nullopt;
        }
    }
    // digits never gives a negative number, so upper limits suffice. Hour 24 and a leap second's
    // 60 are refused.
    if (*hour > 23 || *minute > 59 || second > 59) return std::nullopt;
    return DateTime{*date, *hour, *minute, second};
}

// The offset east of UTC in minutes: "Z", "+HH:MM", "+HHMM", "+HH"; none for anything else.
std::optional<int> offsetMinutes(std::string_view text) {
    if (text == "Z" || text == "z") return 0;
    if (text.size() < 3 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    std::size_t pos = 1;
    const auto hours = digits(text, pos, 2);
    if (!hours) return std::nullopt;
    int minutes = 0;
    if (pos < text.size()) {
        if (text[pos] == ':') ++pos;
        const auto m = digits(text, pos, 2);
        // The offset must end the text, so "+05:300" fails here and "+05:" already fails in
        // digits.
        if (!m || pos != text.size()) return std::nullopt;
        minutes = *m;
    }
    if (*hours > 23 || minutes > 59) return std::nullopt;
    const int total = *hours * 60 + minutes;
    // The sign covers hours and minutes together: "-03:30" is 210 minutes, returned as -210.
    return text[0] == '-' ? -total : total;
}

}  // namespace

std::int64_t epochSeconds(const DateTime& t) {
    using namespace std::chrono;
    const sys_days day{year{t.date.year} / month{static_cast<unsigned>(t.date.month)} /
                       std::chrono::day{static_cast<unsigned>(t.date.day)}};
    // The day count is widened before multiplying, as seconds outgrow 32 bits in 2038.
    return static_cast<std::int64_t>(day.time_since_epoch().count()) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

DateTime fromEpochSeconds(std::int64_t seconds) {
    using namespace std::chrono;
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates towards zero, so times before 1970 leave a negative rest. For -1, days 0
    // and rest -1 become day -1 and 86399, which is 1969-12-31T23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    return DateTime{Date{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                         static_cast<int>(static_cast<unsigned>(ymd.day()))},
                    static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

ParsedInstant parseIsoInstant(std::string_view text) {
    std::size_t pos = 0;
    const auto local = localPart(text, pos, "T");
    if (!local) return {};
    if (pos == text.size()) return {std::nullopt, InstantProblem::NoOffset};
    const auto offset = offsetMinutes(text.substr(pos));
    if (!offset) return {};
    // Local time is ahead of UTC by the offset, hence the minus: "2024-03-01T00:30+01:00" becomes
    // 2024-02-29T23:30:00. The problem given here means nothing, since utc is set.
    return {fromEpochSeconds(epochSeconds(*local) - std::int64_t{*offset} * 60), InstantProblem::NotAnInstant};
}

std::optional<DateTime> parseStoredInstant(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // Ten characters can only be a date, as localPart refuses anything under 16.
    if (text.size() == 10) {
        if (const auto day = parseIsoDate(text)) return DateTime{*day, 0, 0, 0};
        return std::nullopt;
    }
    std::size_t pos = 0;
    const auto local = localPart(text, pos, "T ");
    if (!local) return std::nullopt;
    if (pos == text.size()) return local;
    const auto offset = offsetMinutes(text.substr(pos));
    if (!offset) return std::nullopt;
    return fromEpochSeconds(epochSeconds(*local) - std::int64_t{*offset} * 60);
}

}  // namespace durv
