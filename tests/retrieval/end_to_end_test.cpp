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
#include "runstate/modGlobals.h"
#include "services/services_scope.h"
#include "support/temp_dir.h"
#include "support/test_service.h"

namespace durv {
namespace {

using test::ServiceFault;
using test::TestService;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::readFile;

// The page the service must send for a site and period, built from its fixture file as the
// copy delivers it: the comment block, header and format lines, then the days of the period,
// every line ended by CR LF.
std::string expectedPage(const std::string& site, const std::string& begin, const std::string& end) {
    std::ifstream in(TestService::defaultFixturesDir() / (site + ".rdb"), std::ios::binary);
    std::string page;
    int headLeft = 2;
    for (std::string line; std::getline(in, line);) {
        bool keep = line.rfind('#', 0) == 0 || headLeft-- > 0;
        if (!keep) {
            const std::string date = line.substr(line.find('\t', line.find('\t') + 1) + 1, 10);
            keep = begin <= date && date <= end;
        }
        if (keep) page += line + "\r\n";
    }
    return page;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        setFileSystem(&platform::localFileSystem());
        platform::installQtWebBrowser(platform::WebLimits{1 << 20, 3s});
        tempPath = dir.file("tempDURVdata.txt");
    }

    bool download(const std::string& site, const std::string& begin = "2000-01-05", const std::string& end = "2000-01-20") {
        bool flag = false;
        g_blnCancel = false;
        DownloadGageData(DischargeUrl(svc.baseUrl(), site, begin, end), tempPath, site, flag);
        return flag;
    }

    TestService svc;
    test::TempDir dir;
    std::string tempPath;
};

class ScriptedEndToEnd : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        toolkit.onForm("frmSplash", [this](ui::Form& f) {
            ASSERT_TRUE(toolkit.waitUntil([&] { return !f.isShown(); }, 15s)) << "the window did not finish";
        });
    }
    ui::ScriptedToolkit toolkit;
};

TEST_F(ScriptedEndToEnd, APageLandsInTheFileByteForByteWithCrLf) {
    ASSERT_FALSE(download("01646500", "1999-12-30", "2000-01-02"));
    EXPECT_FALSE(g_blnCancel);
    EXPECT_EQ(readFile(tempPath), expectedPage("01646500", "1999-12-30", "2000-01-02"));
    EXPECT_EQ(svc.requests(), std::vector<std::string>{
                                  "/durv/discharge?site_no=01646500&agency_cd=USGS&begin_date=1999-12-30&end_date=2000-01-02"
                                  "&set_logscale_y=1&format=rdb&date_format=YYYY-MM-DD&rdb_compression=&submitted_form=brief_list"});
}

TEST_F(ScriptedEndToEnd, TwoGagesInARowReplaceTheFileOverOneConnection) {
    ASSERT_FALSE(download("01646500", "1999-12-01", "2000-02-29"));
    ASSERT_FALSE(download("016345000"));
    EXPECT_EQ(readFile(tempPath), expectedPage("016345000", "2000-01-05", "2000-01-20"));
    EXPECT_EQ(svc.connections(), 1);
}

TEST_F(ScriptedEndToEnd, TheInjectedSiteNumberStaysOneValue) {
    ASSERT_FALSE(download("0164&format=html"));
    EXPECT_EQ(svc.requests().at(0).rfind("/durv/discharge?site_no=0164%26format%3Dhtml&agency_cd=USGS&", 0), 0u);
    EXPECT_EQ(readFile(tempPath).rfind("No sites/data found", 0), 0u);
}

struct FaultCase {
    ServiceFault fault;
    bool givenUp;  // else: a page that is not rdb text
};

class ScriptedEndToEndFaults : public ScriptedEndToEnd, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ScriptedEndToEndFaults, EndInAGivenUpGageOrAPageTheReaderRejects) {
    std::ofstream(tempPath, std::ios::binary) << "previous gage\r\n";
    svc.setFault(GetParam().fault, {}, 4 << 20);
    QElapsedTimer clock;
    clock.start();
    const bool flag = download("01646500");
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(g_blnCancel);
    EXPECT_EQ(flag, GetParam().givenUp);
    const std::string text = readFile(tempPath);
    if (GetParam().givenUp)
        EXPECT_EQ(text, "previous gage\r\n");
    else
        EXPECT_TRUE(text.empty() || text.front() != '#') << text;
}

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
        svc.setFault(fault);
        ASSERT_FALSE(download("01638500"));
        EXPECT_EQ(readFile(tempPath), expectedPage("01638500", "2000-01-05", "2000-01-20"));
    }
}

class QtEndToEnd : public EndToEnd {
protected:
    ui::QtToolkit toolkit;
    ui::QtTestDriver driver{toolkit};
};

TEST_F(QtEndToEnd, APageLandsInTheFileByteForByteWithCrLf) {
    ASSERT_TRUE(splashImageLinked());
    driver.onForm("frmSplash", [this](ui::Form& f, QDialog& window) {
        EXPECT_EQ(window.windowTitle().toStdString(), "Retrieving Data");
        ASSERT_TRUE(driver.waitUntil([&] { return !f.isShown(); }, 15s));
    });
    ASSERT_FALSE(download("01638500"));
    EXPECT_FALSE(g_blnCancel);
    EXPECT_EQ(readFile(tempPath), expectedPage("01638500", "2000-01-05", "2000-01-20"));
}

// The buttons' captions are longer than their design width and must wrap, not be cut off.
TEST_F(QtEndToEnd, TheWindowShowsEveryCaptionWhole) {
    svc.setFault(ServiceFault::Stall);
    driver.onForm("frmSplash", [&](ui::Form& f, QDialog& window) {
        EXPECT_THAT(ui::layoutProblems(f, window), ::testing::IsEmpty());
        ui::QtTestDriver::click(window, "cmdCancelGage");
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
    for (const Case& c : {Case{"cmdCancelGage", true, false}, Case{"cmdCancelAll", false, true}, Case{"close", false, true}}) {
        driver.onForm("frmSplash", [&](ui::Form& f, QDialog& window) {
            // Wait until the first line has arrived, then act like the user.
            driver.waitUntil([&] { return false; }, 300ms);
            ASSERT_TRUE(f.isShown());
            ui::QtTestDriver::saveScreenshot(window, test::artifactsDir() / "frmSplash.png");
            if (std::string(c.action) == "close")
                ui::QtTestDriver::closeWindow(window);
            else
                ui::QtTestDriver::click(window, c.action);
        });
        EXPECT_EQ(download("01638500"), c.flag) << c.action;
        EXPECT_EQ(g_blnCancel, c.cancel) << c.action;
        EXPECT_FALSE(fs::exists(tempPath)) << c.action;
    }
}

}  // namespace
}  // namespace durv
