// The retry decisions and delays of the page downloads.
#include "retrieval/retry_policy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>
#include <random>

namespace durv {

namespace {

// Decides whether a page that failed to download is tried again and how long to wait first. The
// two reason functions turn a status or a transfer failure into words, or into none when the
// outcome is final. retryDelay prefers the wait the service asked for, falls back to the backoff
// and caps either. The delay functions work from the settings passed to them; the shared ones live
// in this static, and retrySettings hands out a reference to it, so a later setRetrySettings
// changes what an earlier caller sees.
RetrySettings& settings() {
    static RetrySettings s;
    return s;
}

double randomJitter() {
    // Seeded once, on first use; later calls advance the same engine, so successive waits differ.
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// An IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT"), the form services send.
std::optional<std::chrono::system_clock::time_point> httpDate(std::string_view text) {
    static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The length is tested first because the fixed positions read below exist only in a text of 29
    // characters.
    if (text.size() != 29 || text[3] != ',' || text.substr(26) != "GMT") return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        const char* first = text.data() + at;
        auto [end, ec] = std::from_chars(first, first + length, value);
        // Every character of the field must be used: "8:" stops after one digit and is refused
        // rather than read as 8.
        if (ec != std::errc() || end != first + length) return std::nullopt;
        return value;
    };
    const auto day = number(5, 2), year = number(12, 4), hour = number(17, 2), minute = number(20, 2),
               second = number(23, 2);
    // An unknown name leaves the index at 12, which the next check refuses; "Nov" gives 10 and so
    // month 11 below.
    const auto month = std::find(kMonths.begin(), kMonths.end(), text.substr(8, 3)) - kMonths.begin();
    if (!day || !year || !hour || !minute || !second || month >= 12 || text[19] != ':' || text[22] != ':')
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(month + 1)},
                              std::chrono::day{static_cast<unsigned>(*day)}};
    // ok() refuses days the month lacks, such as 30 Feb. Second 60 is let through for a leap
    // second, and the sum below carries it into the next minute.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    return sys_days{date} + hours{*hour} + minutes{*minute} + seconds{*second};
}

}  // namespace

void setRetrySettings(RetrySettings s) { settings() = std::move(s); }
const RetrySettings& retrySettings() { return settings(); }

std::optional<std::string> retryReasonForStatus(int status) {
    switch (status) {
        case 429: return "the service has had too many requests (429)";
        case 502: return "the service's gateway failed (502)";
        case 503: return "the service is busy (503)";
        case 504: return "the service's gateway timed out (504)";
        default: return std::nullopt;
    }
}

std::optional<std::string> retryReasonForFailure(ui::NavigateFailure failure) {
    switch (failure) {
        case ui::NavigateFailure::ConnectionRefused: return "the service refused the connection";
        case ui::NavigateFailure::ConnectionClosed: return "the service closed the connection before the page was whole";
        case ui::NavigateFailure::NoAnswer: return "the service did not answer in time";
        case ui::NavigateFailure::Other: return std::nullopt;
    }
    return std::nullopt;
}

std::chrono::milliseconds backoffDelay(int triesSoFar, const RetrySettings& s) {
    const double jitter = s.jitter ? s.jitter() : randomJitter();
    // The first retry doubles nothing. The limit of 30 keeps the power of two finite and modest
    // however many tries are made.
    const int doublings = std::clamp(triesSoFar - 1, 0, 30);
    // With a first delay of 1000 ms, three tries made and a jitter of 0.5, this is 1000 * 4 * 1.25
    // = 5000 ms.
    const double delay = static_cast<double>(s.firstDelay.count()) * std::ldexp(1.0, doublings) * (1.0 + jitter / 2);
    // The cap is applied while the value is still a double, so only a number within the longest
    // delay is converted to an integer.
    return std::chrono::milliseconds(
        static_cast<std::int64_t>(std::min(delay, static_cast<double>(s.longestDelay.count()))));
}

std::optional<std::chrono::milliseconds> retryAfterDelay(std::string_view header,
                                                        std::chrono::system_clock::time_point now) {
    header = trimmed(header);
    if (header.empty()) return std::nullopt;
    if (std::all_of(header.begin(), header.end(), [](unsigned char c) { return std::isdigit(c); })) {
        // Nine digits at most reach the parse below, so neither it nor the conversion to
        // milliseconds can overflow.
        if (header.size() > 9) return std::chrono::hours(24 * 365);  // far beyond any cap
        std::int64_t seconds = 0;
        std::from_chars(header.data(), header.data() + header.size(), seconds);
        return std::chrono::seconds(seconds);
    }
    const auto when = httpDate(header);
    if (!when) return std::nullopt;
    // Rounded up, so that the next try does not come a fraction of a millisecond before the date.
    return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(*when - now));
}

std::chrono::milliseconds retryDelay(int triesSoFar, std::string_view retryAfter, const RetrySettings& s,
                                     std::chrono::system_clock::time_point now) {
    const auto asked = retryAfterDelay(retryAfter, now);
    // A Retry-After of 0 counts as an answer and means no wait; only a missing or unreadable one
    // brings in the backoff. With a longest delay of 60 s, a request for 120 s becomes 60 s.
    return std::min(asked ? *asked : backoffDelay(triesSoFar, s), s.longestDelay);
}

std::string waitingCaption(std::chrono::milliseconds left, const std::string& reason) {
    // Adding 999 rounds up: 3001 ms shows 4 s and 3000 ms shows 3 s. A wait already overrun shows
    // 0.
    const auto seconds = std::max<std::int64_t>(0, (left.count() + 999) / 1000);
    return "Waiting " + std::to_string(seconds) + " s: " + reason;
}

std::string statusText(int status) {
    static const std::pair<int, const char*> kWords[] = {
        {400, "Bad Request"},     {401, "Unauthorized"},          {403, "Forbidden"},
        {404, "Not Found"},       {405, "Method Not Allowed"},    {408, "Request Timeout"},
        {410, "Gone"},            {429, "Too Many Requests"},     {500, "Internal Server Error"},
        {501, "Not Implemented"}, {502, "Bad Gateway"},           {503, "Service Unavailable"},
        {504, "Gateway Timeout"}};
    for (const auto& [code, words] : kWords)
        if (code == status) return std::to_string(status) + " " + words;
    return std::to_string(status);
}

}  // namespace durv
