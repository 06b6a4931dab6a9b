// The leading decimal number of a value text, without the C library's locale.
#include "timeseries/leading_number.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

#include "gis/error.h"
#include "gis/value_parse.h"

namespace durv {

namespace {

// Turns the start of a value text into a double: blanks are dropped, leadingNumberLength()
// measures the part that reads as a number, and from_chars converts that part without consulting a
// locale. Since from_chars reports too large and too small with the same error code,
// beyondLargest() tells them apart from the digits: the one becomes a HostError, the other zero.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// For a number the double range cannot hold: whether it is too large (rather than too small).
bool beyondLargest(std::string_view number) {
    std::size_t k = (number[0] == '+' || number[0] == '-') ? 1 : 0;
    long long magnitude = 0;
    std::size_t integerDigits = 0;
    while (k < number.size() && number[k] == '0') ++k;
    for (; k < number.size() && isDigit(number[k]); ++k) ++integerDigits;
    if (integerDigits > 0) {
        magnitude = static_cast<long long>(integerDigits);
    } else if (k < number.size() && number[k] == '.') {
        ++k;
        long long zeros = 0;
        while (k < number.size() && number[k] == '0') ++k, ++zeros;
        magnitude = -zeros;
    }
    const std::size_t e = number.find_first_of("eE");
    if (e != std::string_view::npos) {
        std::size_t d = e + 1;
        const bool negative = number[d] == '-';
        if (number[d] == '+' || number[d] == '-') ++d;
        long long exponent = 0;
        // The cap keeps a very long exponent from overflowing the integer; its sign is applied
        // afterwards.
        for (; d < number.size(); ++d) exponent = std::min(exponent * 10 + (number[d] - '0'), 1'000'000'000LL);
        magnitude += negative ? -exponent : exponent;
    }
    // For example, 1e400 gives 1 + 400 = 401, too large; 0.001e-400 gives -2 - 400 = -402, too
    // small.
    return magnitude > 0;
}

}  // namespace

std::optional<double> leadingNumber(std::string_view text) {
    std::string compacted;
    if (std::memchr(text.data(), ' ', text.size()) != nullptr) {
        compacted.reserve(text.size());
        std::copy_if(text.begin(), text.end(), std::back_inserter(compacted), [](char c) { return c != ' '; });
        // The view now points into compacted, which is declared outside this block so that it
        // outlives the conversion.
        text = compacted;
    }
    const std::size_t length = leadingNumberLength(text);
    if (length == 0) return std::nullopt;

    const std::string_view number = text.substr(0, length);
    const std::size_t skip = number[0] == '+' ? 1 : 0;  // from_chars takes no plus sign
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data() + skip, number.data() + number.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        if (beyondLargest(number)) throw HostError(err::Overflow, "Overflow");
        return 0.0;
    }
    return value;
}

}  // namespace durv
