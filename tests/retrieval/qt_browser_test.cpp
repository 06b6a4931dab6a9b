// The Qt Network browser against the local test service: the notifications, the copied page
// text, the service's faults, the limits, stop and the kept-open connections.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <thread>

#include "gis/error.h"
#include "platform/network/page_text.h"
#include "platform/network/page_text_spare.h"
#include "platform/network/qt_web_browser.h"
#include "support/test_service.h"
#include "toolkit/browser.h"
#include "toolkit/clipboard.h"

namespace durv {
namespace {

using platform::network::QtWebBrowser;
using platform::network::WebLimits;
using test::ServiceFault;
using test::TestService;
using namespace std::chrono_literals;

constexpr const char* kTarget = "/durv/discharge?site_no=01638500&agency_cd=USGS&begin_date=2000-01-01&end_date=2000-01-31";

struct Notification {
    std::int64_t p;
    std::int64_t m;
    int readyState;
};

// What one navigation gave: the notifications, the failure, and the copied text.
struct Outcome {
    std::vector<Notification> notifications;
    std::optional<std::string> failure;
    std::optional<std::string> copied;  // set when the page completed
    bool finished() const { return failure || copied; }
};

// slowDown: how long each notification keeps the event loop busy, as a slow machine would.
Outcome load(QtWebBrowser& browser, const std::string& url, bool selectAll = true,
             std::chrono::microseconds slowDown = {}) {
    Outcome out;
    QEventLoop loop;
    browser.onProgressChange = [&](std::int64_t p, std::int64_t m) {
        if (slowDown.count() > 0) std::this_thread::sleep_for(slowDown);
        out.notifications.push_back({p, m, browser.readyState()});
        if (browser.readyState() == ui::READYSTATE_COMPLETE && p == m) {
            ui::clipboard().clear();
            if (selectAll) browser.execWB(ui::OLECMDID_SELECTALL, ui::OLECMDEXECOPT_DODEFAULT);
            browser.execWB(ui::OLECMDID_COPY, ui::OLECMDEXECOPT_DODEFAULT);
            out.copied = ui::clipboard().text();
            loop.quit();
        }
    };
    browser.onNavigateError = [&](const std::string& why) {
        out.failure = why;
        loop.quit();
    };
    QTimer::singleShot(20s, &loop, &QEventLoop::quit);
    browser.navigate(url);
    if (!out.finished()) loop.exec();
    browser.onProgressChange = nullptr;
    browser.onNavigateError = nullptr;
    return out;
}

// The page as the copy command gives it: the service's body with CR LF line ends.
std::string expectedCopy(const TestService& svc, const std::string& target) {
    test::HttpAnswer raw = svc.fetch("GET", target);
    EXPECT_EQ(raw.status, 200);
    return platform::network::copiedPageText(raw.body);
}

class QtBrowserTest : public ::testing::Test {
protected:

    TestService svc;
    QNetworkAccessManager network;
};

TEST_F(QtBrowserTest, ACompletePageEndsWithOneNotificationAtTheMaximumInReadyStateFour) {
    QtWebBrowser b(network, {});
    Outcome out = load(b, svc.baseUrl() + kTarget);
    ASSERT_TRUE(out.copied) << out.failure.value_or("");
    ASSERT_FALSE(out.notifications.empty());
    const Notification& last = out.notifications.back();
    EXPECT_EQ(last.readyState, ui::READYSTATE_COMPLETE);
    EXPECT_EQ(last.p, last.m);
    EXPECT_GT(last.m, 0);
    for (std::size_t i = 0; i + 1 < out.notifications.size(); ++i)
        EXPECT_NE(out.notifications[i].readyState, ui::READYSTATE_COMPLETE) << i;
    EXPECT_EQ(*out.copied, expectedCopy(svc, kTarget));
    EXPECT_EQ(svc.requests().front(), kTarget);
}

// Every fault ends, within bounded time, in a failure (the gage is given up) or in a page
// whose text is not an rdb answer (the reader rejects it) -- never in a partial rdb page.
struct FaultCase {
    ServiceFault fault;
    enum { Rdb, NotRdb, Failure } outcome;
};

class QtBrowserFaults : public QtBrowserTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(QtBrowserFaults, EndInAFailureOrAPageTheReaderRejects) {
    svc.setFault(GetParam().fault, {}, 4 << 20);
    QtWebBrowser b(network, WebLimits{1 << 20, 3s});
    QElapsedTimer clock;
    clock.start();
    Outcome out = load(b, svc.baseUrl() + kTarget);
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_TRUE(out.finished());
    switch (GetParam().outcome) {
        case FaultCase::Failure:
            EXPECT_TRUE(out.failure);
            EXPECT_FALSE(out.copied);
            break;
        case FaultCase::NotRdb:
            ASSERT_TRUE(out.copied) << out.failure.value_or("");
            EXPECT_TRUE(out.copied->empty() || out.copied->front() != '#') << *out.copied;
            break;
        case FaultCase::Rdb:
            svc.setFault(ServiceFault::None);
            ASSERT_TRUE(out.copied) << out.failure.value_or("");
            EXPECT_EQ(*out.copied, expectedCopy(svc, kTarget));
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, QtBrowserFaults,
    ::testing::Values(FaultCase{ServiceFault::Status404, FaultCase::NotRdb}, FaultCase{ServiceFault::Status500, FaultCase::NotRdb},
                      FaultCase{ServiceFault::Status503, FaultCase::NotRdb}, FaultCase{ServiceFault::Html, FaultCase::NotRdb},
                      FaultCase{ServiceFault::Empty, FaultCase::NotRdb}, FaultCase{ServiceFault::Truncate, FaultCase::Failure},
                      FaultCase{ServiceFault::Reset, FaultCase::Failure}, FaultCase{ServiceFault::Stall, FaultCase::Failure},
                      FaultCase{ServiceFault::Chunked, FaultCase::Rdb}, FaultCase{ServiceFault::Gzip, FaultCase::Rdb},
                      FaultCase{ServiceFault::BrokenGzip, FaultCase::Failure}, FaultCase{ServiceFault::Large, FaultCase::Failure},
                      FaultCase{ServiceFault::Endless, FaultCase::Failure}, FaultCase{ServiceFault::GzipBomb, FaultCase::Failure},
                      FaultCase{ServiceFault::Redirect, FaultCase::Rdb}, FaultCase{ServiceFault::RedirectFile, FaultCase::Failure}));

TEST_F(QtBrowserTest, AnErrorStatusPageIsCapturedWhole) {
    svc.setFault(ServiceFault::Status503);
    QtWebBrowser b(network, {});
    Outcome out = load(b, svc.baseUrl() + kTarget);
    ASSERT_TRUE(out.copied);
    test::HttpAnswer raw = svc.fetch("GET", kTarget);
    EXPECT_EQ(raw.status, 503);
    EXPECT_EQ(*out.copied, platform::network::copiedPageText(raw.body));
}

TEST_F(QtBrowserTest, AChunkedAnswerOfUnknownLengthStillEndsAtTheMaximumInReadyStateFour) {
    svc.setFault(ServiceFault::Chunked);
    QtWebBrowser b(network, {});
    Outcome out = load(b, svc.baseUrl() + kTarget);
    ASSERT_TRUE(out.copied);
    EXPECT_EQ(out.notifications.back().p, out.notifications.back().m);
    EXPECT_EQ(out.notifications.back().readyState, ui::READYSTATE_COMPLETE);
}

TEST_F(QtBrowserTest, ARedirectIsFollowedOnTheService) {
    svc.setFault(ServiceFault::Redirect);
    QtWebBrowser b(network, {});
    Outcome out = load(b, svc.baseUrl() + kTarget);
    ASSERT_TRUE(out.copied);
    svc.setFault(ServiceFault::None);
    EXPECT_EQ(*out.copied, expectedCopy(svc, std::string("/moved") + kTarget));
    // Qt 6.4 may repeat the first request on its kept-open connection, and the repeat may
    // arrive after the redirected one: what counts is that each address was asked for, the
    // moved one once by the browser (and once by expectedCopy).
    const std::vector<std::string> requests = svc.requests();
    const auto moved = std::count(requests.begin(), requests.end(), std::string("/moved") + kTarget);
    const auto first = std::count(requests.begin(), requests.end(), std::string(kTarget));
    EXPECT_EQ(moved, 2);
    EXPECT_GE(first, 1);
    EXPECT_EQ(static_cast<std::size_t>(moved + first), requests.size());
}

TEST_F(QtBrowserTest, ARefusedConnectionIsAFailure) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int port = closed.serverPort();
    closed.close();
    QtWebBrowser b(network, {});
    Outcome out = load(b, "http://127.0.0.1:" + std::to_string(port) + kTarget);
    EXPECT_TRUE(out.failure);
}

// What the download window's retries go by: the kind of a failure, and the status and
// Retry-After of a page.
TEST_F(QtBrowserTest, TellsTheKindOfFailureTheStatusAndRetryAfter) {
    QTcpServer silent;  // accepts connections and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QtWebBrowser quiet(network, WebLimits{1 << 20, 300ms});
    EXPECT_TRUE(load(quiet, "http://127.0.0.1:" + std::to_string(silent.serverPort()) + kTarget).failure);
    EXPECT_EQ(quiet.failure(), ui::NavigateFailure::NoAnswer);

    svc.setFault(ServiceFault::Stall);  // the headers came: a stall midway is not tried again
    EXPECT_TRUE(load(quiet, svc.baseUrl() + kTarget).failure);
    EXPECT_EQ(quiet.failure(), ui::NavigateFailure::Other);

    QtWebBrowser b(network, {});
    svc.setFault(ServiceFault::Reset);
    EXPECT_TRUE(load(b, svc.baseUrl() + kTarget).failure);
    EXPECT_EQ(b.failure(), ui::NavigateFailure::ConnectionClosed);
    silent.close();
    EXPECT_TRUE(load(b, "http://127.0.0.1:" + std::to_string(silent.serverPort()) + kTarget).failure);
    EXPECT_EQ(b.failure(), ui::NavigateFailure::ConnectionRefused);

    svc.setFault(ServiceFault::Status429);
    ASSERT_TRUE(load(b, svc.baseUrl() + kTarget).copied);
    EXPECT_EQ(b.httpStatus(), 429);
    EXPECT_EQ(b.retryAfter(), "1");
    svc.setFault(ServiceFault::None);
    b.setRequestHeader("X-Api-Key", "k");
    ASSERT_TRUE(load(b, svc.baseUrl() + kTarget).copied);
    EXPECT_EQ(b.httpStatus(), 200);
    EXPECT_EQ(b.retryAfter(), "");
    b.setRequestHeader("X-Api-Key", "");
    ASSERT_TRUE(load(b, svc.baseUrl() + kTarget).copied);
    const auto keys = svc.apiKeys();
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[keys.size() - 2], "k");
    EXPECT_EQ(keys.back(), "-");
}

// A header of the caller's own never follows a redirect to another host.
TEST_F(QtBrowserTest, WithAHeaderSetARedirectToAnotherHostIsNotFollowed) {
    svc.setFault(ServiceFault::RedirectHost);
    QtWebBrowser b(network, {});
    ASSERT_TRUE(load(b, svc.baseUrl() + kTarget).copied);  // without a header: followed
    EXPECT_EQ(svc.requests().back(), std::string("/moved") + kTarget);
    svc.reset();
    svc.setFault(ServiceFault::RedirectHost);
    b.setRequestHeader("X-Api-Key", "k");
    const Outcome out = load(b, svc.baseUrl() + kTarget);
    ASSERT_TRUE(out.failure);
    EXPECT_THAT(*out.failure, ::testing::HasSubstr("redirected to another address (http://localhost:"));
    EXPECT_THAT(*out.failure, ::testing::HasSubstr("not followed while an API key is set"));
    EXPECT_FALSE(out.copied);
    EXPECT_EQ(svc.apiKeys(), std::vector<std::string>{"k"});
}

// A proxy that is down is named as what failed, not the service.
TEST_F(QtBrowserTest, AFailureOfTheProxyNamesTheProxy) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string port = std::to_string(closed.serverPort());
    closed.close();
    // The proxy as the program's network has it (installQtWebBrowser's factory), and as set.
    platform::network::setConfiguredProxy("http://127.0.0.1:" + port);
    network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", closed.serverPort()));
    QtWebBrowser b(network, {});
    const Outcome out = load(b, svc.baseUrl() + kTarget);
    platform::network::setConfiguredProxy("");
    network.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    ASSERT_TRUE(out.failure);
    EXPECT_THAT(*out.failure, ::testing::HasSubstr("failed at the proxy 127.0.0.1:" + port + ", not at the service"));
}

TEST_F(QtBrowserTest, AnAddressThatIsNotAWebAddressFailsOnceTheWindowWaits) {
    for (const char* url : {"file:///etc/hostname", "not a url at all", ""}) {
        QtWebBrowser b(network, {});
        bool failedDuringNavigate = false;
        b.onNavigateError = [&](const std::string&) { failedDuringNavigate = true; };
        b.navigate(url);
        EXPECT_FALSE(failedDuringNavigate) << url;
        Outcome out = load(b, url);
        EXPECT_TRUE(out.failure) << url;
    }
}

TEST_F(QtBrowserTest, APageAboveTheSizeLimitIsGivenUp) {
    svc.setFault(ServiceFault::Large, {}, 3 << 20);
    QtWebBrowser b(network, WebLimits{1 << 20, {}});
    Outcome out = load(b, svc.baseUrl() + kTarget);
    ASSERT_TRUE(out.failure);
    EXPECT_NE(out.failure->find("1 MiB"), std::string::npos) << *out.failure;
}

// A compressed page that fails says why: it expanded beyond the limit, or it is damaged.
TEST_F(QtBrowserTest, ACompressedPageThatFailsSaysWhy) {
    const std::pair<ServiceFault, const char*> cases[] = {
        {ServiceFault::GzipBomb, "The compressed page expanded beyond 1 MiB."},
        {ServiceFault::BrokenGzip, "The compressed page is damaged: it does not decompress."}};
    for (const auto& [fault, why] : cases) {
        svc.setFault(fault, {}, 64 << 20);
        QtWebBrowser b(network, WebLimits{1 << 20, 10s});
        Outcome out = load(b, svc.baseUrl() + kTarget);
        EXPECT_EQ(out.failure.value_or("completed"), why);
    }
}

// A page fetched ahead and held: a compressed one that has all arrived neither completes nor
// fails until the hold ends, and then does what it would have done at once; a page that came
// uncompressed is not held.
TEST_F(QtBrowserTest, AHeldCompressedPageCompletesOrFailsWhenTheHoldEnds) {
    struct Case {
        ServiceFault fault;
        bool held;  // false: asked without compression
    };
    for (const Case& c : {Case{ServiceFault::Gzip, true}, Case{ServiceFault::BrokenGzip, true}, Case{ServiceFault::None, false}}) {
        svc.setFault(c.fault);
        QtWebBrowser plain(network, {});
        if (!c.held) plain.setRequestHeader("Accept-Encoding", "identity");
        const Outcome unheld = load(plain, svc.baseUrl() + kTarget);
        ASSERT_TRUE(unheld.finished());

        QtWebBrowser b(network, {});
        if (!c.held) b.setRequestHeader("Accept-Encoding", "identity");
        b.holdCompressedPage(true);
        Outcome out;
        b.onProgressChange = [&](std::int64_t p, std::int64_t m) {
            if (b.readyState() != ui::READYSTATE_COMPLETE || p != m) return;
            b.execWB(ui::OLECMDID_SELECTALL, ui::OLECMDEXECOPT_DODEFAULT);
            b.execWB(ui::OLECMDID_COPY, ui::OLECMDEXECOPT_DODEFAULT);
            out.copied = ui::clipboard().text();
        };
        b.onNavigateError = [&](const std::string& why) { out.failure = why; };
        const std::size_t asked = svc.requests().size();
        b.navigate(svc.baseUrl() + kTarget);
        // Long enough for the page to arrive whole; a page not held completes meanwhile.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 800 && !out.finished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(svc.requests().size(), asked + 1);
        EXPECT_EQ(out.finished(), !c.held) << static_cast<int>(c.fault);
        b.holdCompressedPage(false);
        EXPECT_TRUE(out.finished()) << static_cast<int>(c.fault);
        EXPECT_EQ(out.copied, unheld.copied) << static_cast<int>(c.fault);
        EXPECT_EQ(out.failure, unheld.failure) << static_cast<int>(c.fault);
        b.onProgressChange = nullptr;
        b.onNavigateError = nullptr;
    }
}

// The room of a page text let go is the next page's: the larger of two let go is kept, it is
// handed out empty, and once only.
TEST(SparePageText, TheRoomOfTheLargestPageLetGoIsHandedOutOnceAndEmpty) {
    platform::network::takeSparePageText();  // none left from another test
    std::string large(1 << 20, 'x');
    const std::size_t largeRoom = large.capacity();
    auto first = platform::network::sharedPageText(std::move(large));
    auto second = platform::network::sharedPageText(std::string(1000, 'y'));
    EXPECT_EQ(first->size(), std::size_t{1} << 20);
    EXPECT_EQ(*second, std::string(1000, 'y'));
    first.reset();
    second.reset();
    const std::string spare = platform::network::takeSparePageText();
    EXPECT_TRUE(spare.empty());
    EXPECT_GE(spare.capacity(), largeRoom);
    EXPECT_LT(platform::network::takeSparePageText().capacity(), largeRoom);
}

TEST_F(QtBrowserTest, AnAnnouncedLengthAboveTheLimitIsGivenUpAtOnce) {
    QtWebBrowser b(network, WebLimits{100, {}});
    Outcome out = load(b, svc.baseUrl() + kTarget);
    EXPECT_TRUE(out.failure);
    EXPECT_TRUE(out.notifications.empty());
}

TEST_F(QtBrowserTest, AStalledPageIsGivenUpAfterTheTimeout) {
    svc.setFault(ServiceFault::Stall);
    QtWebBrowser b(network, WebLimits{256 << 20, 500ms});
    QElapsedTimer clock;
    clock.start();
    Outcome out = load(b, svc.baseUrl() + kTarget);
    ASSERT_TRUE(out.failure);
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_NE(out.failure->find("0.5 seconds"), std::string::npos) << *out.failure;
}

TEST_F(QtBrowserTest, StopAbandonsThePageAndNothingIsNotifiedAfterIt) {
    svc.setFault(ServiceFault::Stall);
    QtWebBrowser b(network, {});
    int calls = 0;
    b.onProgressChange = [&](std::int64_t, std::int64_t) { ++calls; };
    b.onNavigateError = [&](const std::string&) { ++calls; };
    b.navigate(svc.baseUrl() + kTarget);
    QEventLoop loop;
    QTimer::singleShot(300ms, &loop, &QEventLoop::quit);
    loop.exec();
    b.stop();
    const int before = calls;
    svc.reset();  // the service ends the stall and closes the connection
    QTimer::singleShot(300ms, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(calls, before);
    EXPECT_NE(b.readyState(), ui::READYSTATE_COMPLETE);
}

TEST_F(QtBrowserTest, CopyWithoutSelectAllCopiesNothing) {
    QtWebBrowser b(network, {});
    Outcome out = load(b, svc.baseUrl() + kTarget, /*selectAll=*/false);
    ASSERT_TRUE(out.copied);
    EXPECT_EQ(*out.copied, "");
    EXPECT_THROW(b.execWB(99, 0), HostError);
}

TEST_F(QtBrowserTest, GagesInARowShareOneKeptOpenConnection) {
    for (const char* site : {"01638500", "01646500", "02035000"}) {
        QtWebBrowser b(network, {});  // a fresh window and browser per gage
        ASSERT_TRUE(load(b, svc.baseUrl() + "/durv/discharge?site_no=" + site).copied);
    }
    EXPECT_EQ(svc.requests().size(), 3u);
    EXPECT_EQ(svc.connections(), 1);
}

// Waits, keeping the event loop going, until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limit.count()) return false;
        QEventLoop loop;
        QTimer::singleShot(20ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A page given up while the service still sends must not keep its connection: the next
// gages' requests go out on a fresh or healthy one and complete. The page is taken in slowly,
// as on a loaded machine, so that the service sends far faster than it is read.
TEST_F(QtBrowserTest, AGivenUpEndlessPageClosesItsConnectionAndTheNextGagesLoad) {
    svc.setFault(ServiceFault::Endless, "01638500");
    {
        QtWebBrowser b(network, WebLimits{32 << 20, 20s});
        Outcome out = load(b, svc.baseUrl() + kTarget, true, 1ms);
        ASSERT_TRUE(out.failure);
        EXPECT_NE(out.failure->find("32 MiB"), std::string::npos) << *out.failure;
    }
    ASSERT_TRUE(waitFor([&] { return svc.streaming().active == 0; }, 5s)) << "the given-up page is still being sent";
    // What the program read ahead of the page it took in stays small.
    EXPECT_LT(svc.streaming().lastSentBytes, (32 << 20) + (16 << 20));
    for (const char* site : {"01646500", "02035000", "01638500"}) {
        if (std::string(site) == "01638500") svc.setFault(ServiceFault::None);
        QtWebBrowser b(network, WebLimits{4 << 20, 5s});
        Outcome out = load(b, svc.baseUrl() + "/durv/discharge?site_no=" + site);
        EXPECT_TRUE(out.copied) << site << ": " << out.failure.value_or("");
    }
}

TEST_F(QtBrowserTest, CancellingAnEndlessPageClosesItsConnection) {
    svc.setFault(ServiceFault::Endless);
    QtWebBrowser b(network, WebLimits{1LL << 40, {}});
    b.navigate(svc.baseUrl() + kTarget);
    ASSERT_TRUE(waitFor([&] { return svc.streaming().active == 1; }, 5s));
    waitFor([] { return false; }, 200ms);  // megabytes on their way
    b.stop();
    EXPECT_TRUE(waitFor([&] { return svc.streaming().active == 0; }, 5s)) << "the stopped page is still being sent";
    svc.setFault(ServiceFault::None);
    QtWebBrowser next(network, WebLimits{4 << 20, 5s});
    EXPECT_TRUE(load(next, svc.baseUrl() + kTarget).copied);
}

struct TextCase {
    std::string page;
    std::string copied;
};

class CopiedPageText : public ::testing::TestWithParam<TextCase> {};

TEST_P(CopiedPageText, EndsEveryLineWithCrLf) { EXPECT_EQ(platform::network::copiedPageText(GetParam().page), GetParam().copied); }

// A page already in one text (a decompressed one) gives the same, with the room to parse it in place.
TEST_P(CopiedPageText, IsTheSameMadeOfTheWholeText) {
    const std::string text = platform::network::copiedPageTextOf(std::string(GetParam().page));
    EXPECT_EQ(text, GetParam().copied);
    if (!text.empty()) {
        EXPECT_GE(text.capacity(), text.size() + ui::kPageTextPadding);
    }
}

// The page in two pieces, cut anywhere (between a CR and its LF too), gives the same text.
TEST_P(CopiedPageText, IsTheSameFromPiecesCutAnywhere) {
    const std::string& page = GetParam().page;
    for (std::size_t cut = 0; cut <= page.size(); ++cut) {
        const std::string_view whole(page), first = whole.substr(0, cut), second = whole.substr(cut);
        platform::network::CopiedPageBuilder builder;
        builder.measure(first);
        builder.measure(second);
        builder.append(first);
        builder.append(second);
        const std::string text = builder.take();
        EXPECT_EQ(text, GetParam().copied) << "cut at " << cut;
        // One allocation of the exact size and the room a JSON parser reads past the end.
        EXPECT_GE(text.capacity(), text.size() + ui::kPageTextPadding) << "room to parse in place";
        EXPECT_LE(text.capacity(), text.size() + 2 + ui::kPageTextPadding + 15) << "one allocation of the exact size";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CopiedPageText,
                         ::testing::Values(TextCase{"", ""}, TextCase{"a\nb\n", "a\r\nb\r\n"}, TextCase{"a\r\nb", "a\r\nb\r\n"},
                                           TextCase{"a\rb\r", "a\r\nb\r\n"}, TextCase{"\n\n", "\r\n\r\n"},
                                           TextCase{"a\n\r\nb", "a\r\n\r\nb\r\n"}, TextCase{R"({"a":[1]})", "{\"a\":[1]}\r\n"},
                                           TextCase{std::string("x\0y\t\xE9\n", 6), std::string("x\0y\t\xE9\r\n", 7)}));

}  // namespace
}  // namespace durv
