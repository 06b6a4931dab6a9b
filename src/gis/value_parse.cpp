// Number and date reading for the geodatabase conversions and the value tests.
#include "gis/value_parse.h"

#include <charconv>
#include <cmath>

namespace durv {

namespace {

// Reads numbers and dates from whole texts and gives nothing instead of a partial result.
// parseNumber has leadingNumberLength check the grammar before it converts, and parseDateText
// tries parseIsoDate before the slash form. Both date readers move one position through the text
// with readDigits and finish with isCalendarDate.
std::string_view trimBlanks(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of minDigits to maxDigits digits at pos as a number; none when it is shorter.
std::optional<int> readDigits(std::string_view text, std::size_t& pos, std::size_t minDigits, std::size_t maxDigits) {
    const std::size_t start = pos;
    int value = 0;
    while (pos < text.size() && isDigit(text[pos]) && pos - start < maxDigits) value = value * 10 + (text[pos++] - '0');
    // Digits beyond the maximum stay unread, so in "20245-01-02" the year stops at 2024 and the
    // caller's test for "-" then meets the 5.
    if (pos - start < minDigits) return std::nullopt;
    return value;
}

}  // namespace

std::size_t leadingNumberLength(std::string_view text) {
    auto skipDigits = [&](std::size_t k) {
        while (k < text.size() && isDigit(text[k])) ++k;
        return k;
    };
    std::size_t k = 0;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    const std::size_t integerStart = k;
    k = skipDigits(k);
    std::size_t digits = k - integerStart;
    if (k < text.size() && text[k] == '.') {
        const std::size_t fractionStart = k + 1;
        k = skipDigits(fractionStart);
        digits += k - fractionStart;
    }
    // Digits on either side of the point are enough, but a lone sign or "." has none and is no
    // number.
    if (digits == 0) return 0;
    if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
        std::size_t e = k + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        const std::size_t exponentEnd = skipDigits(e);
        // The exponent counts only if digits follow: "5e+" gives length 1, which makes parseNumber
        // refuse the whole text.
        if (exponentEnd > e) k = exponentEnd;
    }
    return k;
}

std::optional<double> parseNumber(std::string_view text) {
    text = trimBlanks(text);
    if (text.empty() || leadingNumberLength(text) != text.size()) return std::nullopt;

    // The grammar is checked above; from_chars reads the number (it takes "5." and ".5", but
    // no plus sign).
    const bool negative = text.front() == '-';
    // Either sign is skipped here and a minus is put back at the end: "-2.5" is read as 2.5 and
    // then negated.
    const std::size_t mantissaStart = (text.front() == '+' || negative) ? 1 : 0;
    double value = 0;
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data() + mantissaStart, last, value, std::chars_format::general);
    if (ec != std::errc{} || ptr != last) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> roundToWhole(double value, double minimum, double maximum) {
    const double whole = std::nearbyint(value);  // the default rounding mode: a half to even
    // Written as a negated test so that NaN, which fails both comparisons, is refused too. The
    // limits apply after rounding: with a maximum of 32767, 32767.4 still passes as 32767.
    if (!(whole >= minimum && whole <= maximum)) return std::nullopt;
    return whole;
}

bool isCalendarDate(int year, int month, int day) {
    // The month has to be checked before it serves as an index into kDays.
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years need division by 400: 2000 is a leap year, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = month == 2 && leap ? 29 : kDays[month - 1];
    return day <= last;
}

std::optional<Date> parseIsoDate(std::string_view text) {
    text = trimBlanks(text);
    std::size_t pos = 0;
    auto year = readDigits(text, pos, 4, 4);
    // The order matters: the bounds test comes before the character is read, and pos steps past
    // the separator in the same expression.
    if (!year || pos >= text.size() || text[pos++] != '-') return std::nullopt;
    auto month = readDigits(text, pos, 2, 2);
    if (!month || pos >= text.size() || text[pos++] != '-') return std::nullopt;
    auto day = readDigits(text, pos, 2, 2);
    if (!day || pos != text.size() || !isCalendarDate(*year, *month, *day)) return std::nullopt;
    return Date{*year, *month, *day};
}

std::optional<Date> parseDateText(std::string_view text) {
    if (auto iso = parseIsoDate(text)) return iso;
    text = trimBlanks(text);
    std::size_t pos = 0;
    auto month = readDigits(text, pos, 1, 2);
    if (!month || pos >= text.size() || text[pos++] != '/') return std::nullopt;
    auto day = readDigits(text, pos, 1, 2);
    if (!day || pos >= text.size() || text[pos++] != '/') return std::nullopt;
    auto year = readDigits(text, pos, 4, 4);
    // Text left after the year is refused, as is an impossible day: "2/29/2024" passes,
    // "2/29/2023" does not.
    if (!year || pos != text.size() || !isCalendarDate(*year, *month, *day)) return std::nullopt;
    return Date{*year, *month, *day};
}

}  // namespace durv
