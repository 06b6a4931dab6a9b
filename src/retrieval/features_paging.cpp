// Following the next links of a gage's features pages.
#include "retrieval/features_paging.h"

#include <chrono>
#include <charconv>

#include "gis/error.h"
#include "retrieval/feature_checks.h"
#include "retrieval/page_links.h"

namespace durv {

namespace {

// `why` follows "the service's ", so it starts with the noun, "page" or "pages".
[[noreturn]] void badPages(const std::string& why) { throw HostError(err::TypeMismatch, "the service's " + why); }

// Takes exactly "YYYY-MM-DD"; anything else, the empty text included, gives none.
std::optional<std::chrono::sys_days> dayOf(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int y = 0;
    unsigned m = 0, d = 0;
    // Comparing the end pointers makes each field digits to its end: "1x" as a month stops early
    // and is refused.
    if (std::from_chars(text.data(), text.data() + 4, y).ptr != text.data() + 4 ||
        std::from_chars(text.data() + 5, text.data() + 7, m).ptr != text.data() + 7 ||
        std::from_chars(text.data() + 8, text.data() + 10, d).ptr != text.data() + 10)
        return std::nullopt;
    // The check must come before the conversion, which would turn 2023-02-29 into 2023-03-01
    // without complaint.
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days{date};
}

}  // namespace

// Each page that is not idle brings a new day, so a short period needs little patience: 2024-02-28
// to 2024-03-01 is 3 days, which allows at most 4 idle pages, or the default if that is lower. An
// unreadable or reversed period keeps the defaults.
FeaturesLimits featuresLimitsForPeriod(std::string_view beginDate, std::string_view endDate) {
    const auto begin = dayOf(beginDate), end = dayOf(endDate);
    if (!begin || !end || *end < *begin) return {};
    const std::int64_t days = (*end - *begin).count() + 1;
    FeaturesLimits limits;
    limits.idlePages = std::min<std::int64_t>(limits.idlePages, days + 1);
    return limits;
}

FeaturesPaging::FeaturesPaging(std::string firstUrl, FeaturesLimits limits)
    : current_(std::move(firstUrl)), limits_(limits) {
    // The first URL counts as visited, so a link back to it is found as a loop.
    visited_.insert(current_);
}

// Call once for each page, in order, since links are resolved against the page read last. The
// counts are brought up to date before the return for a last page, so pages() includes it, and the
// limits apply only when a further link follows: with a limit of 3 pages, a third page without a
// next link is fine.
std::string FeaturesPaging::pageRead(const std::optional<std::string>& nextHref, bool broughtNewDay,
                                     std::optional<std::int64_t> numberMatched) {
    ++pages_;
    // A page that gives no number leaves the earlier one standing.
    if (numberMatched) matched_ = numberMatched;
    idle_ = broughtNewDay ? 0 : idle_ + 1;
    if (!nextHref) return {};
    const std::string next = resolvePageLink(current_, *nextHref);
    if (next.empty()) badPages("page has a next link that is not a web address (\"" + pageWords(*nextHref, 200) + "\")");
    // Compares resolved addresses, so a relative and a full link to the same page count as one.
    if (!visited_.insert(next).second)
        badPages("page " + std::to_string(pages_) + " links back to an earlier page; its next links go round in a loop");
    if (idle_ >= limits_.idlePages)
        badPages("pages go on without new days (" + std::to_string(idle_) + " in a row); their next links do not end");
    if (pages_ >= limits_.pages)
        badPages("pages go on beyond " + std::to_string(limits_.pages) + " pages; their next links do not end");
    current_ = next;
    return next;
}

}  // namespace durv
