// Gages asked together.
#include "command/gage_batches.h"

#include <algorithm>
#include <chrono>
#include <charconv>

namespace durv {

namespace {

constexpr const char* kAgency = "USGS";
constexpr int kLargestBatchLimit = 50000;

// Days since the epoch of "YYYY-MM-DD"; 0 for a text that is none.
std::int64_t dayNumber(const std::string& text) {
    int y = 0;
    unsigned m = 0, d = 0;
    if (text.size() < 10) return 0;
    std::from_chars(text.data(), text.data() + 4, y);
    std::from_chars(text.data() + 5, text.data() + 7, m);
    std::from_chars(text.data() + 8, text.data() + 10, d);
    const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    // ok() turns down days the calendar lacks, so 2023-02-30 gives 0.
    return day.ok() ? std::chrono::sys_days{day}.time_since_epoch().count() : 0;
}

std::size_t locationLength(const std::string& site) {
    return percentEncode(std::string(kAgency) + "-" + site).size() + 1;  // and its comma
}

}  // namespace

bool GageBatch::add(const BatchMember& member, std::size_t size, const FeaturesRequestForm& form,
                    const std::string& endDate) {
    if (members_.empty()) {
        members_.push_back(member);
        sites_.insert(member.site);
        earliest_ = latest_ = member.begin;
        // The URL is built in full only for the first member. Dates are ten characters whatever
        // their value, so a placeholder can stand for the end day, and later members only add the
        // length of their site.
        urlLength_ = FeaturesUrl(form, kAgency, std::vector<std::string>{member.site}, member.begin, "0000-00-00",
                                 {}, batchPageLimit(form))
                         .size();
        return true;
    }
    if (members_.size() >= size) return false;
    // Dates written YYYY-MM-DD sort as text in calendar order. The new bounds stay local until
    // every check has passed, so a refused member leaves the batch unchanged.
    const std::string earliest = std::min(earliest_, member.begin), latest = std::max(latest_, member.begin);
    if (dayNumber(latest) - dayNumber(earliest) > kBatchSpanDays) return false;
    // Both end days count, and a period that ends before it begins counts as one day.
    const std::int64_t days = std::max<std::int64_t>(1, dayNumber(endDate) - dayNumber(earliest) + 1);
    // Every member is charged the whole period from the earliest first day. With pages of 50000
    // and 3653 days, 13 members make 47489 and fit, while a 14th makes 51142 and is refused.
    if (static_cast<std::int64_t>(members_.size() + 1) * days > kBatchPages * batchPageLimit(form)) return false;
    // A site already in the batch adds nothing to the URL, since batchRequest lists each site
    // once, but it still counts as a member above.
    const bool newSite = !sites_.count(member.site);
    const std::size_t length = urlLength_ + (newSite ? locationLength(member.site) : 0);
    if (length > kLongestListUrl) return false;
    members_.push_back(member);
    if (newSite) sites_.insert(member.site);
    earliest_ = earliest;
    latest_ = latest;
    urlLength_ = length;
    return true;
}

bool GageBatch::holds(std::int64_t position) const {
    return std::any_of(members_.begin(), members_.end(), [&](const BatchMember& m) { return m.position == position; });
}

BatchRequest batchRequest(const GageBatch& batch, std::int64_t from, const FeaturesRequestForm& form,
                          const std::string& endDate, const SeriesChoice& series, int limit) {
    BatchRequest request;
    std::set<std::string> seen;
    for (const BatchMember& m : batch.members()) {
        // Leaving out earlier members can also move the request's begin later, as it is taken from
        // the remaining ones only. When none remain, the url stays empty.
        if (m.position < from) continue;
        request.positions.push_back(m.position);
        if (request.begin.empty() || m.begin < request.begin) request.begin = m.begin;
        if (seen.insert(m.site).second) request.sites.push_back(m.site);
    }
    if (!request.sites.empty())
        request.url = FeaturesUrl(form, kAgency, request.sites, request.begin, endDate, series, limit);
    return request;
}

int batchPageLimit(const FeaturesRequestForm& form) {
    // A largestLimit of 10000 is used as it is, one of 100000 is cut to 50000, and without one
    // form.limit applies under the same cap.
    return std::min(form.largestLimit.value_or(form.limit), kLargestBatchLimit);
}

}  // namespace durv
