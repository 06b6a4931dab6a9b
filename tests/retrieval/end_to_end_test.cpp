// The page capture through the real download window and the Qt Network browser against the
// local test service, on the scripted backend and on the Qt Widgets backend (offscreen): the
// page lands in the temporary page file byte for byte with CR LF line ends, and every fault
// of the service ends in a given-up gage or a page the reader rejects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files/local_file_system.h"
#include "platform/network/qt_web_browser.h"
#include "platform/qtwidgets/qt_test_driver.h"
#include "platform/qtwidgets/qt_toolkit.h"
#include "platform/scripted/scripted_toolkit.h"
#include "retrieval/discharge_url.h"
#include "retrieval/frmSplash.h"
#include "retrieval/page_capture.h"
#include "retrieval/retrieval_resources.h"
#include "retrieval/retry_policy.h"
#include "retrieval/service_quota.h"
#include "retrieval/service_setting.h"
#include "runstate/modGlobals.h"
#include "services/services_scope.h"
#include "support/loopback_port.h"
#include "support/temp_dir.h"
#include "support/test_service.h"

namespace durv {
namespace {

using test::FaultOptions;
using test::ServiceFault;
using test::TestService;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::readFile;

// The page the service must send for a site and period, built from its fixture file as the
// copy delivers it: the comment block, header and format lines, then the days of the period,
// every line ended by CR LF.
std::string expectedPage(const std::string& site, const std::string& begin, const std::string& end) {
    // Binary mode keeps the fixture's bytes unchanged on every platform; getline removes the LF,
    // and CR LF is put back below.
    std::ifstream in(TestService::defaultFixturesDir() / (site + ".rdb"), std::ios::binary);
    std::string page;
    int headLeft = 2;
    for (std::string line; std::getline(in, line);) {
        // The short circuit spares headLeft on comment lines, so it counts just the header and
        // format lines. After those two it stays at zero or below and the date decides.
        bool keep = line.rfind('#', 0) == 0 || headLeft-- > 0;
        if (!keep) {
            // The date is the third tab-separated field: the inner find gives the first tab, the
            // outer one the second, and the ten characters after it are YYYY-MM-DD.
            const std::string date = line.substr(line.find('\t', line.find('\t') + 1) + 1, 10);
            // Dates written year first sort as text in day order, so plain string comparison
            // works; both ends of the period are included.
            keep = begin <= date && date <= end;
        }
        if (keep) page += line + "\r\n";
    }
    return page;
}

// Holds what both backends share. The toolkit that shows the window comes from the derived
// fixtures, so download() can be used just in those.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        setFileSystem(&platform::files::localFileSystem());
        // The small limits let oversized and stalled answers end quickly enough for the ten
        // seconds the fault test allows.
        platform::network::installQtWebBrowser(platform::network::WebLimits{1 << 20, 3s});
        tempPath = dir.file("tempDURVdata.txt");
        setServiceBaseAddress(svc.baseUrl());
        // The retries as they are, with waits short enough for tests.
        RetrySettings fast;
        // Just the first delay is shortened; the number of retries and the other settings keep
        // their defaults, which the request counts in the tests build on.
        fast.firstDelay = 5ms;
        setRetrySettings(fast);
    }

    // Returns the flag DownloadGageData sets: true for a gage given up, false for a page captured,
    // even when that page is an error answer. Cancelling everything also returns false and shows
    // in g_blnCancel instead, so tests of the buttons check both.
    bool download(const std::string& site, const std::string& begin = "2000-01-05", const std::string& end = "2000-01-20",
                  ServiceInterface iface = ServiceInterface::Rdb) {
        bool flag = false;
        // The cancel flag is global and the notes are a member, so both are cleared here;
        // otherwise a second download in the same test would start with the results of the first.
        g_blnCancel = false;
        notes = {};
        // The address and the interface named in the request must agree, since the answer is read
        // according to the interface. Both are therefore chosen from the same argument.
        const std::string url = iface == ServiceInterface::Features ? FeaturesUrl(svc.baseUrl(), "USGS", site, begin, end)
                                                                    : DischargeUrl(svc.baseUrl(), site, begin, end);
        DownloadGageData(url, tempPath, site, flag, &notes, DownloadRequest{iface, begin, end, {}, {}, 0, std::nullopt});
        return flag;
    }
    bool downloadFeatures(const std::string& site, const std::string& begin = "2000-01-05",
                          const std::string& end = "2000-01-20") {
        return download(site, begin, end, ServiceInterface::Features);
    }
    // First: it puts back, after everything else, what SetUp installs (the browser, its
    // timer, the address, the retries) and what a test sets (the API key).
    ServicesScope services;
    DownloadNotes notes;

    TestService svc;
    test::TempDir dir;
    std::string tempPath;
};

// Answers the window from a handler that runs each time it is shown, so a test just calls
// download() and looks at captions afterwards.
class ScriptedEndToEnd : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        toolkit.onForm<frmSplash>([this](frmSplash& f) {
            // Every caption the progress label shows, as the user would see them.
            const auto& label = f.lblProg;
            // Cleared each time the window appears, so after several downloads the list holds the
            // captions of the last one.
            captions.clear();
            ASSERT_TRUE(toolkit.waitUntil(
                [&] {
                    // The condition is polled, so a caption is stored just when it differs from
                    // the last. It is recorded before whileShown acts, so the caption a test
                    // reacts to is in the list even if the click closes the window.
                    if (captions.empty() || captions.back() != label.caption()) captions.push_back(label.caption());
                    if (whileShown) whileShown(f);
                    return !f.isShown();
                },
                15s))
                << "the window did not finish";
        });
    }
    // Being a member of the derived class, the toolkit is destroyed before the base fixture's
    // services and test service.
    platform::scripted::ScriptedToolkit toolkit;
    std::vector<std::string> captions;
    std::function<void(frmSplash&)> whileShown;  // acts like the user while the window waits
};

// The data lines of a page text (everything after the column format line) without their code
// column: what the population takes from them.
std::vector<std::string> dataLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Two lines follow the comments, the column names and the column formats; neither is data.
    int head = 2;
    bool comments = true;
    for (std::string line; std::getline(in, line);) {
        // Comment lines are skipped just at the top; once another line has come, a leading # no
        // longer hides a line from the comparison.
        if (comments && line.rfind('#', 0) == 0) continue;
        comments = false;
        if (head > 0) {
            --head;
            continue;
        }
        // Cutting at the last tab removes the code column and with it the CR that getline leaves
        // at the end.
        lines.push_back(line.substr(0, line.rfind('\t')));
    }
    return lines;
}

TEST_F(ScriptedEndToEnd, TheFeaturesInterfaceGivesTheSameDataLinesInDayOrder) {
    // The rdb answer serves as the reference for the features answer of the same site and period,
    // so shuffled pages must come out in day order to match.
    svc.setPaging(7);  // several pages, each in the service's shuffled order
    for (const char* site : {"01646500", "01638500", "016345000", "02035000"}) {
        ASSERT_FALSE(download(site, "1999-12-01", "2000-02-29")) << site;
        const auto rdb = dataLines(readFile(tempPath));
        // Resetting drops the rdb request from the list, so that the count below covers the
        // features pages alone; the paging is then set again.
        svc.reset();
        svc.setPaging(7);
        ASSERT_FALSE(downloadFeatures(site, "1999-12-01", "2000-02-29")) << site << notes.failure;
        const std::string text = readFile(tempPath);
        EXPECT_EQ(text.front(), '#');
        EXPECT_EQ(dataLines(text), rdb) << site;
        const auto requests = svc.requests();
        // Rounds up to whole pages of 7: a site with all 91 days of the period needs (91 + 6) / 7
        // = 13 requests. A site without data still costs one.
        EXPECT_EQ(requests.size(), std::max<std::size_t>(1, (rdb.size() + 6) / 7)) << site;
        EXPECT_EQ(requests.at(0).rfind("/collections/daily/items?monitoring_location_id=USGS-" + std::string(site) +
                                           "&parameter_code=00060&statistic_id=00003&time=1999-12-01/2000-02-29&limit=10000&f=json",
                                       0),
                  0u);
        // A site whose days fit on one page is not required to show a percentage.
        if (rdb.size() > 7) {
            EXPECT_THAT(captions, ::testing::Contains(::testing::EndsWith(" % Complete")));
        }
    }
}

TEST_F(ScriptedEndToEnd, WithoutNumberMatchedTheWindowCountsPages) {
    // Twelve days at five a page make three pages. With no total to work out a percentage from,
    // the label counts pages, and "2 pages received" is seen before the third arrives.
    svc.setPaging(5, false);
    ASSERT_FALSE(downloadFeatures("01646500", "2000-01-01", "2000-01-12"));
    EXPECT_THAT(captions, ::testing::Contains(std::string("2 pages received")));
    EXPECT_EQ(dataLines(readFile(tempPath)).size(), 12u);
}

TEST_F(ScriptedEndToEnd, FeaturesThatCannotBeRightGiveUpTheGageWithTheReason) {
    struct Case {
        ServiceFault fault;
        const char* says;
    };
    // Sixteen days at three a page need six pages, so the faults in the next links have links to
    // act on.
    svc.setPaging(3);
    for (const Case& c : {Case{ServiceFault::NextLoop, "loop"}, Case{ServiceFault::NextEndless, "do not end"},
                          Case{ServiceFault::OtherUnit, "m^3/s"}, Case{ServiceFault::Html, "feature collection"}}) {
        // The old content shows that a gage given up leaves the file untouched, without even
        // emptying it.
        std::ofstream(tempPath, std::ios::binary) << "previous gage\r\n";
        svc.setFault(c.fault);
        EXPECT_TRUE(downloadFeatures("01646500")) << c.says;
        EXPECT_THAT(notes.failure, ::testing::HasSubstr(c.says));
        EXPECT_EQ(readFile(tempPath), "previous gage\r\n");
        // Even links without an end must be stopped after a bounded number of requests, here fewer
        // than 40.
        EXPECT_LT(svc.requests().size(), 40u);
        svc.reset();
        svc.setPaging(3);
    }
}

TEST_F(ScriptedEndToEnd, AFeaturesErrorAnswerIsCapturedWithItsStatusForTheReaderToReject) {
    svc.setFault(ServiceFault::Status404);
    // False means the answer was captured: the error's JSON text goes into the page file and the
    // status into the notes, and rejecting it is left to the reader.
    EXPECT_FALSE(downloadFeatures("01646500"));
    EXPECT_EQ(notes.httpStatus, 404);
    EXPECT_EQ(readFile(tempPath).rfind("{\"code\":", 0), 0u);
}

TEST_F(ScriptedEndToEnd, BusyAnswersAreTriedAgainUntilTheyClear) {
    for (ServiceInterface iface : {ServiceInterface::Rdb, ServiceInterface::Features}) {
        for (ServiceFault fault : {ServiceFault::Status502, ServiceFault::Status503, ServiceFault::Status504,
                                   ServiceFault::Reset, ServiceFault::Truncate}) {
            svc.reset();
            FaultOptions thrice;
            // Three faulty answers and then a good one: four requests, with the notes holding the
            // status of the last, 200, and all 16 days from 5 to 20 January in the file.
            thrice.times = 3;
            svc.setFault(fault, thrice);
            EXPECT_FALSE(download("01638500", "2000-01-05", "2000-01-20", iface));
            EXPECT_EQ(svc.requests().size(), 4u);
            EXPECT_EQ(notes.httpStatus, 200);
            EXPECT_EQ(dataLines(readFile(tempPath)).size(), 16u);
            // The first delay is 5 ms here, yet the label says 1 s, so the shown wait is not below
            // a whole second. Just the beginning is compared because the reason differs by fault.
            EXPECT_THAT(captions, ::testing::Contains(::testing::StartsWith("Waiting 1 s: the service")));
        }
    }
}

// Through a proxy whose own busy answers say so (Proxy-Status), the wait and the captured
// page name the proxy, not the service.
TEST_F(ScriptedEndToEnd, ABusyAnswerOfAProxyNamesTheProxy) {
    TestService proxy(TestService::defaultFixturesDir(), {"--forward", "--proxy-status"});
    platform::network::setConfiguredProxy(proxy.baseUrl());
    // The proxy setting outlives the test body, so a destructor clears it however the test ends.
    // Declared after proxy, it runs before the proxy itself is stopped.
    struct Unset {
        ~Unset() { platform::network::setConfiguredProxy(""); }
    } unset;
    const std::string hostPort = proxy.baseUrl().substr(std::string("http://").size());
    bool flag = false;
    g_blnCancel = false;
    // Nothing is expected to listen on this port, so the proxy's own connection is refused and it
    // answers 502 by itself.
    const std::string gone = "http://127.0.0.1:" + std::to_string(test::freeLoopbackPort());
    // Called directly because download() builds its addresses from the test service, which has to
    // stay out of this request.
    DownloadGageData(DischargeUrl(gone, "01638500", "2000-01-05", "2000-01-20"), tempPath, "01638500", flag, &notes,
                     DownloadRequest{});
    EXPECT_FALSE(flag);  // captured: the reader rejects the proxy's page
    // The first try and each retry reach the proxy, as a 502 is among the answers tried again.
    EXPECT_EQ(proxy.requests().size(), 1u + static_cast<std::size_t>(retrySettings().retries));
    EXPECT_EQ(notes.httpStatus, 502);
    EXPECT_EQ(notes.errorPageSender, "the proxy " + hostPort + " (its error: connection_refused)");
    EXPECT_THAT(captions, ::testing::Contains("Waiting 1 s: the proxy " + hostPort +
                                              " (its error: connection_refused) answered 502 Bad Gateway"));
}

TEST_F(ScriptedEndToEnd, TheLastTryNamesItsStatusAndA4xxIsNeverTriedAgain) {
    RetrySettings two = retrySettings();
    // Two retries make three tries, and the three faulty answers use up all of them. The last 503
    // page is therefore what gets captured.
    two.retries = 2;
    setRetrySettings(two);
    FaultOptions thrice;
    thrice.times = 3;
    svc.setFault(ServiceFault::Status503, thrice);
    EXPECT_FALSE(download("01638500"));  // captured: the reader rejects the error page
    EXPECT_EQ(svc.requests().size(), 3u);
    EXPECT_EQ(notes.httpStatus, 503);
    EXPECT_EQ(readFile(tempPath).rfind("<!DOCTYPE html>", 0), 0u);

    svc.reset();
    svc.setFault(ServiceFault::Status404);
    EXPECT_FALSE(download("01638500"));
    // A single request shows that a 404 is taken as final, although retries are still allowed.
    EXPECT_EQ(svc.requests().size(), 1u);
    EXPECT_EQ(notes.httpStatus, 404);
}

TEST_F(ScriptedEndToEnd, TooManyRequestsWaitsAsTheServiceAsks) {
    RetrySettings slow = retrySettings();
    slow.firstDelay = 30s;  // the service's Retry-After of 1 s, not the backoff, decides
    setRetrySettings(slow);
    // Retry-After may be a number of seconds or an HTTP date, and both forms are tried.
    for (const char* retryAfter : {"1", "date+1"}) {
        svc.reset();
        FaultOptions once;
        once.times = 1;
        once.retryAfter = retryAfter;
        svc.setFault(ServiceFault::Status429, once);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(downloadFeatures("01638500")) << notes.failure;
        // An HTTP date has whole seconds, so one second ahead may be almost reached when the
        // answer is read; just 1 ms is demanded there. The form in seconds must wait nearly the
        // full second, with 50 ms allowed for timer precision.
        EXPECT_GE(clock.elapsed(), std::string(retryAfter) == "1" ? 950 : 1) << retryAfter;
        // With the backoff of 30 s in force this bound would fail, which proves that the header
        // decided.
        EXPECT_LT(clock.elapsed(), 5000) << retryAfter;
        EXPECT_EQ(svc.requests().size(), 2u);
        EXPECT_EQ(dataLines(readFile(tempPath)).size(), 16u);
    }
    // The captions are those of the last round, the one with the date, so that form too is shown
    // as a wait of 1 s.
    EXPECT_THAT(captions, ::testing::Contains(std::string("Waiting 1 s: the service has had too many requests (429)")));
}

TEST_F(ScriptedEndToEnd, BothButtonsWorkWhileTheWindowWaits) {
    RetrySettings slow = retrySettings();
    slow.firstDelay = 30s;
    // Without jitter the wait is exactly 30 s, and the captions "Waiting 30 s" and "Waiting 29 s"
    // can be relied on.
    slow.jitter = [] { return 0.0; };
    setRetrySettings(slow);
    svc.setFault(ServiceFault::Status503);
    for (const bool all : {true, false}) {
        const std::string button = all ? "cmdCancelAll" : "cmdCancelGage";
        whileShown = [&](frmSplash& f) {
            // Clicking at 29 s and not at 30 shows two things: the label counts down, and the
            // window still takes clicks during the wait.
            if (f.lblProg.caption().rfind("Waiting 29 s", 0) == 0) (all ? f.cmdCancelAll : f.cmdCancelGage).userClick();
        };
        std::filesystem::remove(tempPath);
        QElapsedTimer clock;
        clock.start();
        const bool flag = download("01638500");
        EXPECT_LT(clock.elapsed(), 5000) << button;
        // Cancelling the gage raises the flag alone, cancelling all raises g_blnCancel alone;
        // neither sends a second request or creates the file.
        EXPECT_EQ(flag, !all);
        EXPECT_EQ(g_blnCancel, all);
        EXPECT_EQ(svc.requests().size(), 1u);
        EXPECT_FALSE(fs::exists(tempPath));
        EXPECT_THAT(captions, ::testing::Contains(std::string("Waiting 30 s: the service is busy (503)")));
        svc.reset();
        svc.setFault(ServiceFault::Status503);
    }
    // The callback holds references to variables of the loop, so it must not stay set once they
    // are gone.
    whileShown = nullptr;
}

TEST_F(ScriptedEndToEnd, TheApiKeyGoesToTheServiceOnlyInItsHeader) {
    setServiceApiKey("k3y-0f-the-user");
    svc.setPaging(5);
    ASSERT_FALSE(downloadFeatures("01638500"));
    ASSERT_FALSE(download("01638500"));
    svc.setFault(ServiceFault::Redirect);  // to the same host: the key goes along
    ASSERT_FALSE(download("01638500"));
    // Every request carried it: five pages, one page, the redirect and its target (Qt may
    // send a request again on a kept-open connection the service has closed meanwhile).
    const auto keys = svc.apiKeys();
    // Sixteen days at five a page give four requests, the rdb page one, the redirect and its
    // target two: at least seven.
    EXPECT_GE(keys.size(), 4u + 1 + 2);
    for (const auto& key : keys) EXPECT_EQ(key, "k3y-0f-the-user");
    for (const auto& target : svc.requests()) EXPECT_EQ(target.find("k3y"), std::string::npos) << target;
    EXPECT_EQ(readFile(tempPath).find("k3y"), std::string::npos);

    // Another address than the service's own never gets it.
    svc.reset();
    // The service address now has another host name, while download() still asks svc.baseUrl().
    // The same server is reached, but the addresses no longer match as text, so the key is held
    // back and the service records "-".
    setServiceBaseAddress("http://localhost:" + std::to_string(svc.port()));
    ASSERT_FALSE(download("01638500"));
    EXPECT_EQ(svc.apiKeys(), std::vector<std::string>{"-"});
}

TEST_F(ScriptedEndToEnd, APageLandsInTheFileByteForByteWithCrLf) {
    // The four days cross the turn of the year, so the comparison of dates has to hold over a
    // change of year as well.
    ASSERT_FALSE(download("01646500", "1999-12-30", "2000-01-02"));
    EXPECT_FALSE(g_blnCancel);
    EXPECT_EQ(readFile(tempPath), expectedPage("01646500", "1999-12-30", "2000-01-02"));
    EXPECT_EQ(svc.requests(), std::vector<std::string>{
                                  "/durv/discharge?site_no=01646500&agency_cd=USGS&begin_date=1999-12-30&end_date=2000-01-02"
                                  "&set_logscale_y=1&format=rdb&date_format=YYYY-MM-DD&rdb_compression=&submitted_form=brief_list"});
}

TEST_F(ScriptedEndToEnd, TwoGagesInARowReplaceTheFileOverOneConnection) {
    // The first page covers 91 days and the second 16, so anything left of the longer page would
    // show in the comparison.
    ASSERT_FALSE(download("01646500", "1999-12-01", "2000-02-29"));
    ASSERT_FALSE(download("016345000"));
    EXPECT_EQ(readFile(tempPath), expectedPage("016345000", "2000-01-05", "2000-01-20"));
    // A count of one shows that the second request used the connection kept open by the first.
    EXPECT_EQ(svc.connections(), 1);
}

TEST_F(ScriptedEndToEnd, TheInjectedSiteNumberStaysOneValue) {
    ASSERT_FALSE(download("0164&format=html"));
    // The & and = inside the site number arrive as %26 and %3D, so they cannot begin a parameter
    // of their own, and the service looks for a site by that odd name.
    EXPECT_EQ(svc.requests().at(0).rfind("/durv/discharge?site_no=0164%26format%3Dhtml&agency_cd=USGS&", 0), 0u);
    EXPECT_EQ(readFile(tempPath).rfind("No sites/data found", 0), 0u);
}

struct FaultCase {
    ServiceFault fault;
    bool givenUp;  // else: a page that is not rdb text
};

class ScriptedEndToEndFaults : public ScriptedEndToEnd, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ScriptedEndToEndFaults, EndInAGivenUpGageOrAPageTheReaderRejects) {
    // Tells the two outcomes apart: a gage given up must leave this text, a captured page must
    // replace it.
    std::ofstream(tempPath, std::ios::binary) << "previous gage\r\n";
    svc.setFault(GetParam().fault, {}, 4 << 20);
    QElapsedTimer clock;
    clock.start();
    const bool flag = download("01646500");
    // The bound covers the retries too, so neither a stalled nor an endless answer may hold the
    // window open for long.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(g_blnCancel);
    EXPECT_EQ(flag, GetParam().givenUp);
    const std::string text = readFile(tempPath);
    // A captured page may be empty; otherwise it must not start with #, the sign by which rdb text
    // begins.
    if (GetParam().givenUp)
        EXPECT_EQ(text, "previous gage\r\n");
    else
        EXPECT_TRUE(text.empty() || text.front() != '#') << text;
}

// Answers that arrive complete, whatever their status, are captured as pages. Those that break
// off, stall, cannot be unpacked, grow too large or redirect to a file leave no page and give the
// gage up. A lasting 503 belongs to the first group, because its last answer is kept after the
// retries.
INSTANTIATE_TEST_SUITE_P(
    Faults, ScriptedEndToEndFaults,
    ::testing::Values(FaultCase{ServiceFault::Status404, false}, FaultCase{ServiceFault::Status500, false},
                      FaultCase{ServiceFault::Status503, false}, FaultCase{ServiceFault::Html, false},
                      FaultCase{ServiceFault::Empty, false}, FaultCase{ServiceFault::Truncate, true},
                      FaultCase{ServiceFault::Reset, true}, FaultCase{ServiceFault::Stall, true},
                      FaultCase{ServiceFault::BrokenGzip, true}, FaultCase{ServiceFault::Large, true},
                      FaultCase{ServiceFault::Endless, true}, FaultCase{ServiceFault::GzipBomb, true},
                      FaultCase{ServiceFault::RedirectFile, true}));

TEST_F(ScriptedEndToEnd, CompressedChunkedAndRedirectedPagesLandWhole) {
    for (ServiceFault fault : {ServiceFault::Gzip, ServiceFault::Chunked, ServiceFault::Redirect}) {
        // Each fault replaces the one before, and the site and period stay the same, so all three
        // transfers must produce the same bytes.
        svc.setFault(fault);
        ASSERT_FALSE(download("01638500"));
        EXPECT_EQ(readFile(tempPath), expectedPage("01638500", "2000-01-05", "2000-01-20"));
    }
}

class QtEndToEnd : public EndToEnd {
protected:
    // The toolkit must be declared before the driver, which is constructed with it.
    platform::qtwidgets::QtToolkit toolkit;
    platform::qtwidgets::QtTestDriver driver{toolkit};
};

TEST_F(QtEndToEnd, APageLandsInTheFileByteForByteWithCrLf) {
    ASSERT_TRUE(splashImageLinked());
    driver.onForm<frmSplash>([this](frmSplash& f, QDialog& window) {
        EXPECT_EQ(window.windowTitle().toStdString(), "Retrieving Data");
        // The handler just waits for the window to close by itself; the time limit turns a window
        // that hangs into a failure.
        ASSERT_TRUE(driver.waitUntil([&] { return !f.isShown(); }, 15s));
    });
    ASSERT_FALSE(download("01638500"));
    EXPECT_FALSE(g_blnCancel);
    EXPECT_EQ(readFile(tempPath), expectedPage("01638500", "2000-01-05", "2000-01-20"));
}

// The real window counts a wait down in its label, then follows the features' pages.
TEST_F(QtEndToEnd, TheWindowShowsItsWaitThenFollowsThePages) {
    svc.setPaging(5);
    FaultOptions once;
    once.times = 1;
    once.retryAfter = "1";
    svc.setFault(ServiceFault::Status503, once);
    std::vector<std::string> shown;
    driver.onForm<frmSplash>([&](frmSplash& f, QDialog& window) {
        // The condition is polled many times during the wait, so this keeps it to one screenshot.
        bool pictured = false;
        ASSERT_TRUE(driver.waitUntil(
            [&] {
                // The text is read from the real widget, so a caption that is set but not passed
                // on to the screen would be missed here.
                const std::string label = platform::qtwidgets::QtTestDriver::text(window, f.lblProg);
                if (shown.empty() || shown.back() != label) shown.push_back(label);
                if (!pictured && label.rfind("Waiting", 0) == 0) {
                    platform::qtwidgets::QtTestDriver::saveScreenshot(window, test::artifactsDir() / "frmSplash_waiting.png");
                    pictured = true;
                }
                return !f.isShown();
            },
            15s));
    });
    ASSERT_FALSE(downloadFeatures("01638500")) << notes.failure;
    EXPECT_THAT(shown, ::testing::Contains(std::string("Waiting 1 s: the service is busy (503)")));
    EXPECT_THAT(shown, ::testing::Contains(std::string("100 % Complete")));
    EXPECT_EQ(dataLines(readFile(tempPath)).size(), 16u);
    // One busy answer, then four pages for 16 days at five a page.
    EXPECT_EQ(svc.requests().size(), 1u + 4u);
}

// What the service's answers say of its request quota shows in the window.
TEST_F(QtEndToEnd, TheWindowShowsTheRequestsTheQuotaLeaves) {
    svc.setQuota(50);
    // The watch has to live through both downloads for the second to show a smaller number than
    // the first.
    const QuotaWatch watch(svc.baseUrl());
    std::vector<std::string> shown;
    driver.onForm<frmSplash>([&](frmSplash& f, QDialog& window) {
        // The quota is read after the window has finished, when the answer's numbers have arrived;
        // each download adds one entry.
        ASSERT_TRUE(driver.waitUntil([&] { return !f.isShown(); }, 15s));
        shown.push_back(platform::qtwidgets::QtTestDriver::text(window, f.lblQuota));
        EXPECT_THAT(platform::qtwidgets::layoutProblems(f, window), ::testing::IsEmpty());
        platform::qtwidgets::QtTestDriver::saveScreenshot(window, test::artifactsDir() / "frmSplash_quota.png");
    });
    ASSERT_FALSE(download("01638500"));
    ASSERT_FALSE(download("01646500"));
    // Each download costs one request of the 50, so the second window goes on from the first one's
    // count.
    EXPECT_EQ(shown, (std::vector<std::string>{"Requests left: 49 of 50", "Requests left: 48 of 50"}));
}

// The buttons' captions are longer than their design width and must wrap, not be cut off.
TEST_F(QtEndToEnd, TheWindowShowsEveryCaptionWhole) {
    // A stalled answer keeps the window open while its layout is checked; the click then ends it,
    // and giving up the gage makes download return true.
    svc.setFault(ServiceFault::Stall);
    driver.onForm<frmSplash>([&](frmSplash& f, QDialog& window) {
        EXPECT_THAT(platform::qtwidgets::layoutProblems(f, window), ::testing::IsEmpty());
        platform::qtwidgets::QtTestDriver::click(window, f.cmdCancelGage);
    });
    EXPECT_TRUE(download("01638500"));
}

TEST_F(QtEndToEnd, TheButtonsAndTheCloseBoxOnAStalledPage) {
    svc.setFault(ServiceFault::Stall);
    struct Case {
        const char* action;
        bool flag;
        bool cancel;
    };
    // The close box counts as cancelling everything: it gives the same pair of results as
    // cmdCancelAll.
    for (const Case& c : {Case{"cmdCancelGage", true, false}, Case{"cmdCancelAll", false, true}, Case{"close", false, true}}) {
        driver.onForm<frmSplash>([&](frmSplash& f, QDialog& window) {
            // Wait until the first line has arrived, then act like the user.
            driver.waitUntil([&] { return false; }, 300ms);
            ASSERT_TRUE(f.isShown());
            platform::qtwidgets::QtTestDriver::saveScreenshot(window, test::artifactsDir() / "frmSplash.png");
            if (std::string(c.action) == "close")
                platform::qtwidgets::QtTestDriver::closeWindow(window);
            else
                platform::qtwidgets::QtTestDriver::click(window, c.action);
        });
        EXPECT_EQ(download("01638500"), c.flag) << c.action;
        EXPECT_EQ(g_blnCancel, c.cancel) << c.action;
        // Whatever part of the page had arrived before the action must not reach the file.
        EXPECT_FALSE(fs::exists(tempPath)) << c.action;
    }
}

}  // namespace
}  // namespace durv
