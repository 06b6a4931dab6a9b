// bench_continuous_run: the continuous record through `durv run` on loopback: G gages × 3
// years at 15 minutes (G × 105,120 readings, one request window a gage, three pages of 50,000)
// from the local test service's collection `continuous` into a new GeoPackage table. The
// first run meets the service making every page (Python builds and compresses each page as it
// is asked); the service keeps what it sent (tests/service/answer_cache.py), so the second run
// meets pages that cost it a look-up, and measures DURV: wall time, rows/s, the program's CPU
// and peak memory (beyond that of a run of one day, in pages), and those again with --prefetch
// 0 and 1. DURV_BENCH_CONTINUOUS_GAGES sets G (default 20).
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/pull_parts.h"
#include "support/temp_dir.h"
#include "support/test_service.h"

namespace {

constexpr std::int64_t kReadingsPerGage = 1095LL * 96;  // 1/1/2020 to 12/30/2022, every 15 minutes

int gageCount() { return durv::bench::countFromEnvironment("DURV_BENCH_CONTINUOUS_GAGES", 20); }

struct Fixture {
    durv::test::TempDir tmp;
    std::unique_ptr<durv::test::TestService> service;
    int gages = gageCount();

    Fixture() {
        // The continuous collection has a record for every site with a fixture page.
        const auto pages = tmp.path() / "pages";
        durv::bench::writeBenchPages(pages, gages, 10);
        service = std::make_unique<durv::test::TestService>(pages);
        durv::bench::writeBenchGageLayer(tmp.file("gages.gpkg"), gages);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

struct RunFigures {
    double seconds = 0, cpuSeconds = 0;
    long peakKiB = 0;
    std::int64_t rows = 0;
};
RunFigures g_cold, g_warm;

std::int64_t countRows(const std::string& path) {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        return -1;
    }
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT count(*) FROM Flow15", -1, &stmt, nullptr) != SQLITE_OK) return -1;
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> count(stmt, sqlite3_finalize);
    return sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
}

// One run of every gage's record into a new geodatabase.
bool runOnce(benchmark::State& state, const std::string& name, RunFigures& figures, const std::vector<std::string>& extra = {},
             std::int64_t readingsPerGage = kReadingsPerGage, const std::string& to = "12/30/2022") {
    auto& f = fixture();
    const std::string gdb = f.tmp.file(name + ".mdb");
    std::vector<std::string> args{"run", "--map", f.tmp.file("gages.gpkg"), "--gdb", gdb, "--table", "Flow15",
                                  "--interface", "features", "--collection", "continuous", "--from", "1/1/2020",
                                  "--to", to, "--service", f.service->baseUrl()};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto start = std::chrono::steady_clock::now();
    const durv::bench::ProgramEnd end = durv::bench::runBenchProgram(DURV_PROGRAM, args, f.tmp.file(name + ".err"));
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.cpuSeconds = end.cpuSeconds;
    figures.peakKiB = end.peakKiB;
    figures.rows = countRows(gdb);
    if (end.status != 0 || figures.rows != readingsPerGage * f.gages) {
        state.SkipWithError(("durv run ended with status " + std::to_string(end.status) + " and " +
                             std::to_string(figures.rows) + " rows; see " + f.tmp.file(name + ".err"))
                                .c_str());
        return false;
    }
    return true;
}

void BM_ContinuousRunServiceMakingPages(benchmark::State& state) {
    for (auto _ : state)
        if (!runOnce(state, "cold", g_cold)) return;
    state.counters["rows/s"] = static_cast<double>(g_cold.rows) / g_cold.seconds;
}

void BM_ContinuousRunPagesCached(benchmark::State& state) {
    for (auto _ : state)
        if (!runOnce(state, "warm", g_warm)) return;
    state.counters["rows/s"] = static_cast<double>(g_warm.rows) / g_warm.seconds;
}

// The cached pages again without fetching ahead and with one gage ahead (a continuous run
// fetches no more than one ahead, whatever --prefetch says): what fetching ahead gains with
// pages of this size, and what it holds in memory.
std::map<int, RunFigures> g_byDepth;

void BM_ContinuousRunByPrefetch(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    for (auto _ : state)
        if (!runOnce(state, "depth" + std::to_string(depth), g_byDepth[depth], {"--prefetch", std::to_string(depth)})) return;
}

// What the program holds besides the pages: a run of one day, and the largest page (the
// first of a gage's window, uncompressed).
RunFigures g_oneDay;
std::size_t g_largestPage = 0;

void BM_ContinuousRunOneDay(benchmark::State& state) {
    for (auto _ : state)
        if (!runOnce(state, "day", g_oneDay, {}, 96, "1/1/2020")) return;
    const auto page = fixture().service->fetch(
        "GET", "/collections/continuous/items?monitoring_location_id=USGS-" + durv::bench::benchSiteNumber(0) +
                   "&parameter_code=00060&time=2020-01-01T00%3A00%3A00Z/2022-12-30T23%3A59%3A59Z&limit=50000&f=json");
    g_largestPage = page.body.size();
}

// In this order: the first run leaves the pages made.
BENCHMARK(BM_ContinuousRunServiceMakingPages)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ContinuousRunPagesCached)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ContinuousRunByPrefetch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ContinuousRunOneDay)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void print(const char* what, const RunFigures& r) {
    std::printf("%-34s %7.2f s  %5.2f M rows/s  CPU %6.2f s (%.2f s per M rows)  peak %.0f MiB", what, r.seconds,
                static_cast<double>(r.rows) / r.seconds / 1e6, r.cpuSeconds,
                r.cpuSeconds / (static_cast<double>(r.rows) / 1e6), static_cast<double>(r.peakKiB) / 1024.0);
    // Beyond what a run of one day holds (the program, its libraries, the gage layer), in pages.
    if (g_oneDay.peakKiB > 0 && g_largestPage > 0)
        std::printf(", %.1f pages beyond a one-day run", static_cast<double>(r.peakKiB - g_oneDay.peakKiB) * 1024.0 /
                                                         static_cast<double>(g_largestPage));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_cold.rows <= 0 || g_warm.rows <= 0) return 0;
    std::printf("\ncontinuous record over loopback: %d gages x 3 years at 15 minutes = %lld readings\n", fixture().gages,
                static_cast<long long>(g_warm.rows));
    std::printf("largest page %.1f MiB (uncompressed); a run of one day peaks at %.0f MiB\n",
                static_cast<double>(g_largestPage) / 1048576.0, static_cast<double>(g_oneDay.peakKiB) / 1024.0);
    print("durv run, the service making pages:", g_cold);
    print("durv run, the pages made already:", g_warm);
    std::printf("the service's making of the pages: about %.2f s, %.2f M readings/s\n", g_cold.seconds - g_warm.seconds,
                static_cast<double>(g_warm.rows) / (g_cold.seconds - g_warm.seconds) / 1e6);
    for (const auto& [depth, figures] : g_byDepth) {
        if (figures.rows <= 0) continue;
        const std::string what = "  the same, --prefetch " + std::to_string(depth) + ":";
        print(what.c_str(), figures);
    }
    return 0;
}
