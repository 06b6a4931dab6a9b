// Which answers are tried again, and the waits: the doubling backoff with its jitter and cap,
// and the service's Retry-After in seconds or as an HTTP date.
#include <gtest/gtest.h>

#include "retrieval/retry_policy.h"

namespace durv {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

TEST(RetryPolicy, OnlyTheBusyAnswersAreTriedAgain) {
    for (int status : {429, 502, 503, 504}) EXPECT_TRUE(retryReasonForStatus(status)) << status;
    for (int status : {200, 301, 400, 401, 403, 404, 410, 422, 500, 501, 505}) EXPECT_FALSE(retryReasonForStatus(status)) << status;
    EXPECT_EQ(*retryReasonForStatus(503), "the service is busy (503)");
    EXPECT_TRUE(retryReasonForFailure(ui::NavigateFailure::ConnectionRefused));
    EXPECT_TRUE(retryReasonForFailure(ui::NavigateFailure::ConnectionClosed));
    EXPECT_TRUE(retryReasonForFailure(ui::NavigateFailure::NoAnswer));
    EXPECT_FALSE(retryReasonForFailure(ui::NavigateFailure::Other));
}

TEST(RetryPolicy, TheBackoffDoublesFromTheFirstDelayWithJitterUpToTheCap) {
    RetrySettings s;
    s.jitter = [] { return 0.0; };
    EXPECT_EQ(backoffDelay(1, s), 1000ms);
    EXPECT_EQ(backoffDelay(2, s), 2000ms);
    EXPECT_EQ(backoffDelay(3, s), 4000ms);
    EXPECT_EQ(backoffDelay(7, s), 60000ms);
    EXPECT_EQ(backoffDelay(1000, s), 60000ms);
    s.jitter = [] { return 0.999999; };
    EXPECT_EQ(backoffDelay(1, s), 1499ms);
    EXPECT_EQ(backoffDelay(3, s), 5999ms);
    s.jitter = nullptr;  // random: within the bounds
    for (int i = 0; i < 50; ++i) {
        const auto d = backoffDelay(2, s);
        EXPECT_GE(d, 2000ms);
        EXPECT_LT(d, 3000ms);
    }
}

TEST(RetryPolicy, RetryAfterInSecondsOrAsAnHttpDateCappedAtTheLongestDelay) {
    const auto now = std::chrono::sys_days{std::chrono::year{2026} / 12 / 18} + 17h + 30min;
    EXPECT_EQ(retryAfterDelay("7", now), milliseconds(7000));
    EXPECT_EQ(retryAfterDelay(" 0 ", now), milliseconds(0));
    EXPECT_EQ(retryAfterDelay("Fri, 18 Dec 2026 17:30:12 GMT", now), milliseconds(12000));
    EXPECT_EQ(retryAfterDelay("Fri, 18 Dec 2026 17:29:00 GMT", now), milliseconds(0));  // in the past
    for (const char* bad : {"", "soon", "-3", "1.5", "Fri, 32 Dec 2026 17:30:12 GMT", "Fri, 18 Dec 2026 17:30:12 CET"})
        EXPECT_FALSE(retryAfterDelay(bad, now)) << bad;

    RetrySettings s;
    s.jitter = [] { return 0.0; };
    EXPECT_EQ(retryDelay(1, "4", s, now), 4000ms);
    EXPECT_EQ(retryDelay(1, "3600", s, now), 60000ms);
    EXPECT_EQ(retryDelay(1, "99999999999999", s, now), 60000ms);
    EXPECT_EQ(retryDelay(2, "", s, now), 2000ms);
    EXPECT_EQ(retryDelay(2, "whenever", s, now), 2000ms);
}

TEST(RetryPolicy, TheWindowSaysHowLongAndWhy) {
    EXPECT_EQ(waitingCaption(4000ms, "the service is busy (503)"), "Waiting 4 s: the service is busy (503)");
    EXPECT_EQ(waitingCaption(3001ms, "x"), "Waiting 4 s: x");
    EXPECT_EQ(waitingCaption(0ms, "x"), "Waiting 0 s: x");
    EXPECT_EQ(statusText(503), "503 Service Unavailable");
    EXPECT_EQ(statusText(418), "418");
}

}  // namespace
}  // namespace durv
