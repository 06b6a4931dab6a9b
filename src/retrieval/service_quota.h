// The service's request quota as its answers tell it. A service of this kind counts the
// requests of each API key per window (an hour) and says on every answer how many it still
// takes (X-RateLimit-Remaining, of X-RateLimit-Limit); once they are spent it refuses with 429
// and a Retry-After of up to the whole window. The account kept here lets the run stop
// asking when the quota is used up instead of sending requests that are certain to be
// refused, and wait for it when the user asks so.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace durv {

using QuotaClock = std::chrono::system_clock;

// What one answer of the service said of its quota.
struct QuotaAnswer {
    int status = 0;
    std::optional<std::int64_t> remaining, limit;
    // When the quota takes requests again, when the answer says or implies it: a 429's
    // Retry-After, or with none left X-RateLimit-Reset (seconds, or a Unix time), else the
    // window of an hour from now, after which every request counted so far has left it.
    std::optional<QuotaClock::time_point> reopens;
    // When the window the answer was counted in ends, when it says (X-RateLimit-Reset).
    std::optional<QuotaClock::time_point> windowEnds;
};
// Reads an answer's headers (looked up by name) as the quota sees them.
QuotaAnswer readQuotaAnswer(int status, const std::function<std::string(const std::string&)>& header,
                            QuotaClock::time_point now);

// The account of the service's quota, process-wide: the last answer's counts, the requests
// under way to the service, and when a spent quota takes requests again.
struct QuotaAccount {
    std::optional<std::int64_t> remaining, limit;
    std::optional<QuotaClock::time_point> reopens;
    int underWay = 0;
    bool answered = false;  // an answer of the service has been counted
};
const QuotaAccount& serviceQuota();
// Forgets what is known (a new service, a test).
void forgetServiceQuota();
// Takes an answer of the service into the account (the request watch does, for every answer).
// `order` is the place of its request among those sent. Requests under way at once reach the
// service, and are answered, in any order: within one window the requests left only fall, so
// an answer that says fewer left than the account lowers it, whenever its request was sent, and
// one that says more raises it only when it was sent after the one the account holds and was
// counted in a later window (when the answers say when theirs ends).
void noteQuotaAnswer(const QuotaAnswer& answer, std::uint64_t order = UINT64_MAX);

// How long until the quota takes requests again; none when it takes them now.
std::optional<std::chrono::milliseconds> quotaWait(QuotaClock::time_point now);
// Used up: the quota takes no request for longer than the longest wait between tries, so
// that waiting for it is not a matter of pacing but of the next window.
bool quotaUsedUp(QuotaClock::time_point now);
// When the used-up quota takes requests again.
std::optional<QuotaClock::time_point> quotaUsedUpUntil(QuotaClock::time_point now);
// Whether one more request may go out now without being certain to be refused: the quota
// is not spent, and the requests left are more than those under way.
bool quotaTakesAnotherRequest(QuotaClock::time_point now);

// "the service's request quota is used up until 16:42" (local time).
std::string quotaUsedUpText(QuotaClock::time_point until);
// "Requests left: 873 of 1000" as the last answer said; empty when no answer said.
std::string quotaLeftText();

// Whether a used-up quota is waited for (--wait-for-quota) instead of ending the visits.
void setWaitForQuota(bool wait);
bool waitForQuota();

// Watches the browsers' requests to the service (its scheme, host and port) while it lives:
// the run holds one while it visits gages.
class QuotaWatch {
public:
    explicit QuotaWatch(std::string serviceBase);
    ~QuotaWatch();
    QuotaWatch(const QuotaWatch&) = delete;
    QuotaWatch& operator=(const QuotaWatch&) = delete;
};

}  // namespace durv
