// The account of the service's request quota when answers come out of order: requests under
// way at once reach the service, and come back, in any order, and the account must never say
// more requests are left than the service will take.
#include <gtest/gtest.h>

#include "retrieval/service_quota.h"

namespace durv {
namespace {

using std::chrono::seconds;

struct Answer {
    std::uint64_t order;  // the place of its request among those sent
    std::int64_t remaining;
    int windowEndsIn;  // seconds from the start
};

struct Case {
    const char* name;
    std::vector<Answer> answers;  // in the order they arrive
    std::int64_t left;            // what the account says is left after them
};

TEST(QuotaAccount, AnswersInAnyOrderNeverRaiseWhatIsLeftWithinAWindow) {
    const auto start = QuotaClock::now();
    const Case cases[] = {
        {"in order", {{1, 5, 3600}, {2, 4, 3600}}, 4},
        // The service counted the second request first: the first's answer, late, says fewer.
        {"late answer with fewer left", {{2, 5, 3600}, {1, 4, 3600}}, 4},
        // The service counted the second request first, and its answer comes last.
        {"earlier counted answer last", {{1, 4, 3600}, {2, 5, 3600}}, 4},
        // A new window: the service takes requests again.
        {"next window", {{1, 0, 5}, {2, 99, 3605}}, 99},
        // A late answer of the window gone by says nothing of the new one.
        {"late answer of the last window", {{2, 99, 3605}, {1, 0, 5}}, 99},
        // Without X-RateLimit-Reset, an answer sent later may raise it (a window may have ended).
        {"no window end", {{1, 4, 0}, {2, 9, 0}}, 9},
    };
    for (const Case& c : cases) {
        forgetServiceQuota();
        for (const Answer& a : c.answers) {
            QuotaAnswer answer;
            answer.status = 200;
            answer.remaining = a.remaining;
            answer.limit = 100;
            if (a.windowEndsIn > 0) answer.windowEnds = start + seconds(a.windowEndsIn);
            if (a.remaining == 0) answer.reopens = answer.windowEnds;
            noteQuotaAnswer(answer, a.order);
        }
        ASSERT_TRUE(serviceQuota().remaining) << c.name;
        EXPECT_EQ(*serviceQuota().remaining, c.left) << c.name;
        EXPECT_EQ(quotaWait(start + seconds(10)).has_value(), false) << c.name;
    }
    forgetServiceQuota();
}

TEST(QuotaAccount, ReadsTheWindowsEndFromEveryAnswer) {
    const auto now = QuotaClock::now();
    const auto header = [](const std::string& name) -> std::string {
        if (name == "X-RateLimit-Remaining") return "7";
        if (name == "X-RateLimit-Limit") return "10";
        if (name == "X-RateLimit-Reset") return "120";
        return {};
    };
    const QuotaAnswer answer = readQuotaAnswer(200, header, now);
    ASSERT_TRUE(answer.windowEnds);
    EXPECT_EQ(*answer.windowEnds, now + seconds(120));
    EXPECT_FALSE(answer.reopens);  // requests are left
}

}  // namespace
}  // namespace durv
