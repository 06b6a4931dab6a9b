// Peak memory of one large gage, from the download to the rows: the download window with the
// Qt Network browser, the page capture into the page file, the reader and the population into
// a fresh time series table. The figure is the process's peak resident memory above what it
// held just before (VmHWM after, reset through /proc/self/clear_refs, minus VmRSS before), as
// a multiple of the page's size. A page of 64 MiB sent with its length, and one sent chunked.
#include <benchmark/benchmark.h>


#include <fstream>
#include <string>

#include "gis/host.h"
#include "platform/console/silent.h"
#include "platform/gdal/install.h"
#include "platform/network/qt_web_browser.h"
#include "platform/scripted/scripted_toolkit.h"
#include "retrieval/discharge_url.h"
#include "retrieval/frmSplash.h"
#include "retrieval/page_capture.h"
#include "runstate/modGlobals.h"
#include "services/services_scope.h"
#include "support/temp_dir.h"
#include "support/test_service.h"
#include "timeseries/modMorvane.h"
#include "timeseries/modUSGSData.h"

namespace {

using namespace durv;

constexpr std::int64_t kPageBytes = std::int64_t{64} << 20;
constexpr const char* kSite = "01646500";

// A /proc/self/status figure in bytes ("VmRSS", "VmHWM").
std::int64_t statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1)) * 1024;
    return -1;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One fixture page of about kPageBytes, every day its own line.
void writeLargePage(const std::filesystem::path& folder) {
    std::ofstream out(folder / (std::string(kSite) + ".rdb"), std::ios::binary);
    out << "# benchmark page\nagency_cd\tsite_no\tdatetime\t01_00060_00003\t01_00060_00003_cd\n5s\t15s\t20d\t14n\t10s\n";
    const std::string line = std::string("USGS\t") + kSite + "\t2000-01-01\t1234.5\tA\n";
    for (std::int64_t written = 0; written < kPageBytes; written += static_cast<std::int64_t>(line.size())) out << line;
}

void onePage(benchmark::State& state, bool chunked) {
    test::TempDir dir;
    writeLargePage(dir.path());
    test::TestService svc(dir.path());
    if (chunked) svc.setFault(test::ServiceFault::Large, {}, kPageBytes);
    ServicesScope services;
    platform::gdal::installGdalHost();
    platform::console::installSilentProgress();
    platform::scripted::ScriptedToolkit toolkit;
    toolkit.onForm<frmSplash>([&](frmSplash& f) {
        toolkit.waitUntil([&] { return !f.isShown(); }, std::chrono::seconds(120));
    });
    platform::network::installQtWebBrowser();
    const std::string url = DischargeUrl(svc.baseUrl(), kSite, "1900-01-01", "2100-12-31");
    const std::string temp = dir.file("tempDURVdata.txt");
    newAccessWorkspaceFactory()->create(dir.path().string(), "Memory");
    double ratio = 0;
    std::int64_t peak = 0;
    for (auto _ : state) {
        auto table = MakeTSTable("Daily", dir.path().string(), "Memory");
        const std::int64_t idle = statusBytes("VmRSS");
        resetPeak();
        bool flag = false;
        g_blnCancel = false;
        DownloadGageData(url, temp, kSite, flag);
        if (flag || g_blnCancel) state.SkipWithError("the page was not captured");
        if (!table) state.SkipWithError("the table was not made");
        {
            DataLines lines;
            SortData(temp, flag, lines, nullptr);
            if (lines.empty()) state.SkipWithError("no data lines");
            PopulateDURVSFTable(table, 101, 1, 1, 2, 3, 4, lines, flag, nullptr);
            // The chunked page may end inside a line, which the population refuses.
            if (table->rowCount() + 1 < static_cast<std::int64_t>(lines.size()))
                state.SkipWithError("the rows were not written");
        }
        peak = statusBytes("VmHWM") - idle;
        ratio = static_cast<double>(peak) / static_cast<double>(kPageBytes);
    }
    state.counters["page_MiB"] = static_cast<double>(kPageBytes >> 20);
    state.counters["peak_over_idle_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["peak_per_page"] = ratio;
}

void BM_LargePageWithLength(benchmark::State& state) { onePage(state, false); }
void BM_LargePageChunked(benchmark::State& state) { onePage(state, true); }
BENCHMARK(BM_LargePageWithLength)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LargePageChunked)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
