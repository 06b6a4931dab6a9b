// The account of the service's request quota.
#include "retrieval/service_quota.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <deque>
#include <map>

#include "retrieval/features_pages.h"
#include "retrieval/retry_policy.h"
#include "toolkit/browser.h"

namespace durv {

namespace {

// The window a service of this kind counts requests in, when an answer does not say when it
// ends: an hour after now every request counted so far has left it.
constexpr std::chrono::hours kAssumedWindow{1};
// Beyond this an X-RateLimit-Reset is a Unix time, not seconds from now.
constexpr std::int64_t kUnixTimeFloor = 1'000'000'000;

// Answers of one window say its end within this much of each other (whole seconds, and the
// time each takes to arrive).
constexpr std::chrono::seconds kSameWindow{2};

struct QuotaState {
    QuotaAccount account;
    std::optional<QuotaClock::time_point> windowEnds;  // of the answer the counts are from
    std::uint64_t sent = 0;     // requests to the service sent so far
    std::uint64_t counted = 0;  // the place of the request whose answer the counts are from
    std::map<std::string, std::deque<std::uint64_t>> underWay;  // by address, in the order sent
    std::string origin;  // the service's whose answers are counted
    bool wait = false;
};

QuotaState& state() {
    static QuotaState s;
    return s;
}

std::optional<std::int64_t> number(const std::string& text) {
    std::int64_t n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (ec != std::errc() || ptr != end || n < 0) return std::nullopt;
    return n;
}

}  // namespace

QuotaAnswer readQuotaAnswer(int status, const std::function<std::string(const std::string&)>& header,
                            QuotaClock::time_point now) {
    QuotaAnswer answer;
    answer.status = status;
    answer.remaining = number(header("X-RateLimit-Remaining"));
    answer.limit = number(header("X-RateLimit-Limit"));
    if (const auto reset = number(header("X-RateLimit-Reset")))
        answer.windowEnds = *reset >= kUnixTimeFloor ? QuotaClock::time_point(std::chrono::seconds(*reset))
                                                     : now + std::chrono::seconds(*reset);
    if (status == 429) {
        if (const auto asked = retryAfterDelay(header("Retry-After"), now)) {
            answer.reopens = now + *asked;
            return answer;
        }
    }
    if (answer.remaining && *answer.remaining == 0) answer.reopens = answer.windowEnds.value_or(now + kAssumedWindow);
    return answer;
}

const QuotaAccount& serviceQuota() { return state().account; }

void forgetServiceQuota() {
    const int underWay = state().account.underWay;
    state().account = QuotaAccount{};
    state().account.underWay = underWay;
    state().windowEnds.reset();
    state().counted = 0;
}

void noteQuotaAnswer(const QuotaAnswer& answer, std::uint64_t order) {
    QuotaAccount& a = state().account;
    a.answered = true;
    const auto& knownEnd = state().windowEnds;
    const auto& end = answer.windowEnds;
    // An answer counted in a window before the known one says nothing of this one.
    const bool olderWindow = end && knownEnd && *end < *knownEnd - kSameWindow;
    const bool sameWindow = end && knownEnd && !olderWindow && *end <= *knownEnd + kSameWindow;
    const bool fewerLeft = answer.remaining && (!a.remaining || *answer.remaining < *a.remaining);
    const bool moreLeft = answer.remaining && a.remaining && *answer.remaining > *a.remaining;
    if (olderWindow || order < state().counted || (sameWindow && moreLeft)) {
        // Late, or counted before the one the account holds: it cannot raise what is left, but
        // fewer left (the service counted its request after the other's) and a spent quota
        // that reopens later than known count, unless it is of a window gone by.
        if (olderWindow) return;
        if (fewerLeft) a.remaining = answer.remaining;
        if (!knownEnd) state().windowEnds = end;
        if (answer.reopens && (!a.reopens || *answer.reopens > *a.reopens)) a.reopens = answer.reopens;
        return;
    }
    if (order != UINT64_MAX) state().counted = order;
    if (answer.windowEnds) state().windowEnds = answer.windowEnds;
    if (answer.remaining) a.remaining = answer.remaining;
    if (answer.limit) a.limit = answer.limit;
    if (answer.reopens) {
        a.reopens = answer.reopens;
    } else if (answer.remaining && *answer.remaining > 0) {
        a.reopens.reset();  // the service takes requests again
    }
}

std::optional<std::chrono::milliseconds> quotaWait(QuotaClock::time_point now) {
    const auto& reopens = state().account.reopens;
    if (!reopens || *reopens <= now) return std::nullopt;
    return std::chrono::ceil<std::chrono::milliseconds>(*reopens - now);
}

bool quotaUsedUp(QuotaClock::time_point now) {
    const auto wait = quotaWait(now);
    return wait && *wait > retrySettings().longestDelay;
}

std::optional<QuotaClock::time_point> quotaUsedUpUntil(QuotaClock::time_point now) {
    if (!quotaUsedUp(now)) return std::nullopt;
    return state().account.reopens;
}

bool quotaTakesAnotherRequest(QuotaClock::time_point now) {
    if (quotaWait(now)) return false;
    const QuotaAccount& a = state().account;
    // Until the first answer tells whether the service counts, one request at a time.
    if (!a.answered) return a.underWay == 0;
    // Once the spent window has passed, the count of the answer before it says nothing.
    if (a.reopens) return a.underWay == 0;
    return !a.remaining || *a.remaining > a.underWay;
}

std::string quotaUsedUpText(QuotaClock::time_point until) {
    const std::time_t t = QuotaClock::to_time_t(std::chrono::ceil<std::chrono::minutes>(until));
    std::tm local{};
    localtime_r(&t, &local);
    char hhmm[8];
    std::strftime(hhmm, sizeof hhmm, "%H:%M", &local);
    return std::string("the service's request quota is used up until ") + hhmm;
}

std::string quotaLeftText() {
    const QuotaAccount& a = state().account;
    if (!a.remaining) return {};
    std::string text = "Requests left: " + std::to_string(*a.remaining);
    if (a.limit) text += " of " + std::to_string(*a.limit);
    return text;
}

void setWaitForQuota(bool wait) { state().wait = wait; }
bool waitForQuota() { return state().wait; }

QuotaWatch::QuotaWatch(std::string serviceBase) {
    std::string origin = urlOrigin(serviceBase);
    if (origin != state().origin) forgetServiceQuota();
    state().origin = std::move(origin);
    state().account.underWay = 0;
    state().underWay.clear();
    ui::RequestWatch watch;
    const auto ours = [](const std::string& url) { return !state().origin.empty() && urlOrigin(url) == state().origin; };
    watch.sent = [ours](const std::string& url) {
        if (!ours(url)) return;
        ++state().account.underWay;
        state().underWay[url].push_back(++state().sent);
    };
    watch.settled = [ours](const std::string& url, int status,
                           const std::function<std::string(const std::string&)>& header) {
        if (!ours(url)) return;
        state().account.underWay = std::max(0, state().account.underWay - 1);
        std::uint64_t order = UINT64_MAX;
        if (auto it = state().underWay.find(url); it != state().underWay.end()) {
            order = it->second.front();
            it->second.pop_front();
            if (it->second.empty()) state().underWay.erase(it);
        }
        if (status != 0) noteQuotaAnswer(readQuotaAnswer(status, header, QuotaClock::now()), order);
    };
    ui::setRequestWatch(std::move(watch));
}

QuotaWatch::~QuotaWatch() {
    ui::setRequestWatch({});
    state().account.underWay = 0;
    state().underWay.clear();
}

}  // namespace durv
