// The page capture of one gage (the download window, the Qt Network browser and the atomic
// file replacement) against a plain HTTP fetch of the same page from the local test service.
// Pages of 3,000 days, about 100 KiB. The browser alone, in an event loop of its own, shows
// what the window and the file add. The same days from the features interface (GeoJSON,
// about 1.2 MB, in one page or in pages of 1,000) show what the JSON, the paging and the
// sorting into the page text add.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QNetworkAccessManager>

#include <fstream>
#include <memory>

#include "platform/files/local_file_system.h"
#include "platform/network/qt_web_browser.h"
#include "platform/scripted/scripted_toolkit.h"
#include "retrieval/discharge_url.h"
#include "retrieval/frmSplash.h"
#include "retrieval/page_capture.h"
#include "runstate/modGlobals.h"
#include "services/services_scope.h"
#include "support/temp_dir.h"
#include "support/test_service.h"

namespace {

using namespace durv;

constexpr int kDays = 3000;
constexpr const char* kSite = "01646500";

// A fixture folder with one gage of kDays days.
struct Fixture {
    test::TempDir dir;
    Fixture() {
        std::ofstream out(dir.path() / (std::string(kSite) + ".rdb"), std::ios::binary);
        out << "# benchmark page\n#\nagency_cd\tsite_no\tdatetime\t01_00060_00003\t01_00060_00003_cd\n"
               "5s\t15s\t20d\t14n\t10s\n";
        for (int i = 0; i < kDays; ++i) {
            char date[16];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1990 + i / 336, 1 + i / 28 % 12, 1 + i % 28);
            out << "USGS\t" << kSite << '\t' << date << '\t' << 1000 + i % 977 << "\tA\n";
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_CapturePage(benchmark::State& state) {
    const ServicesScope services;
    test::TestService svc(fixture().dir.path());
    platform::scripted::ScriptedToolkit toolkit;
    toolkit.onForm<frmSplash>([&](frmSplash& f) {
        toolkit.waitUntil([&] { return !f.isShown(); }, std::chrono::seconds(30));
    });
    setFileSystem(&platform::files::localFileSystem());
    platform::network::installQtWebBrowser();
    const std::string url = DischargeUrl(svc.baseUrl(), kSite, "1900-01-01", "2100-12-31");
    const std::string temp = fixture().dir.file("tempDURVdata.txt");
    for (auto _ : state) {
        bool flag = false;
        DownloadGageData(url, temp, kSite, flag);
        if (flag || g_blnCancel) state.SkipWithError("the page was not captured");
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CapturePage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CaptureFeatures(benchmark::State& state) {
    const ServicesScope services;
    test::TestService svc(fixture().dir.path());
    svc.setPaging(static_cast<int>(state.range(0)));
    platform::scripted::ScriptedToolkit toolkit;
    toolkit.onForm<frmSplash>([&](frmSplash& f) {
        toolkit.waitUntil([&] { return !f.isShown(); }, std::chrono::seconds(30));
    });
    setFileSystem(&platform::files::localFileSystem());
    platform::network::installQtWebBrowser();
    const std::string url = FeaturesUrl(svc.baseUrl(), "USGS", kSite, "1900-01-01", "2100-12-31");
    const std::string temp = fixture().dir.file("tempDURVdata.txt");
    const DownloadRequest request{ServiceInterface::Features, "1900-01-01", "2100-12-31", {}, {}, 0, std::nullopt};
    for (auto _ : state) {
        bool flag = false;
        DownloadGageData(url, temp, kSite, flag, nullptr, request);
        if (flag || g_blnCancel) state.SkipWithError("the pages were not captured");
    }
    state.counters["gages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaptureFeatures)->Arg(10000)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The browser alone, in an event loop of its own.
void BM_BrowserOnly(benchmark::State& state) {
    test::TestService svc(fixture().dir.path());
    QNetworkAccessManager network;
    const std::string url = DischargeUrl(svc.baseUrl(), kSite, "1900-01-01", "2100-12-31");
    for (auto _ : state) {
        platform::network::QtWebBrowser browser(network, {});  // a new one per gage, as the window makes
        QEventLoop loop;
        browser.onProgressChange = [&](std::int64_t p, std::int64_t m) {
            if (browser.readyState() == ui::READYSTATE_COMPLETE && p == m) loop.quit();
        };
        browser.onNavigateError = [&](const std::string&) { loop.quit(); };
        browser.navigate(url);
        loop.exec();
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BrowserOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainFetch(benchmark::State& state) {
    test::TestService svc(fixture().dir.path());
    const std::string url = DischargeUrl(svc.baseUrl(), kSite, "1900-01-01", "2100-12-31");
    const std::string target = url.substr(url.find("/durv/"));
    for (auto _ : state) benchmark::DoNotOptimize(svc.fetch("GET", target));
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The features' one page fetched plainly: what the service itself takes to build it.
void BM_PlainFetchFeatures(benchmark::State& state) {
    test::TestService svc(fixture().dir.path());
    const std::string url = FeaturesUrl(svc.baseUrl(), "USGS", kSite, "1900-01-01", "2100-12-31");
    const std::string target = url.substr(url.find("/collections/"));
    for (auto _ : state) benchmark::DoNotOptimize(svc.fetch("GET", target));
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainFetchFeatures)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
