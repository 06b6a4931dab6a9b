// The paging of one gage's features pages: each page's next link resolved against the page's
// own address, and the pages cut when their links go round in a loop or go on without end.
// Separate from reading the pages, so that any parser of them pages alike.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace durv {

// How far a service's pages may go before they count as links that never end.
struct FeaturesLimits {
    std::int64_t pages = 100000;  // pages in all
    std::int64_t idlePages = 3;   // pages in a row that bring no day not seen before
};
// The limits for a period: no more pages than the period has days (a page brings at least one
// new day), with some room; pages in a row without a new day are cut early.
FeaturesLimits featuresLimitsForPeriod(std::string_view beginDate, std::string_view endDate);

class FeaturesPaging {
public:
    FeaturesPaging(std::string firstUrl, FeaturesLimits limits);

    // One page read: its next link's href (nullopt without one), whether it brought a day not
    // seen before and the service's numberMatched when it gives one. The URL of the next page,
    // or the empty text after the last. Throws HostError when the href is not a web address, links
    // back to an earlier page, or the pages go on without end.
    std::string pageRead(const std::optional<std::string>& nextHref, bool broughtNewDay,
                         std::optional<std::int64_t> numberMatched);

    int pages() const { return pages_; }
    const std::string& currentUrl() const { return current_; }
    std::optional<std::int64_t> numberMatched() const { return matched_; }

private:
    std::string current_;  // the URL of the page last fetched
    FeaturesLimits limits_;
    std::set<std::string> visited_;
    std::optional<std::int64_t> matched_;
    int pages_ = 0;
    std::int64_t idle_ = 0;
};

}  // namespace durv
