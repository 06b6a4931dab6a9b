// bench_pull: a national pull on the local test service on loopback, ratios in one run.
// - 200 gages x 3,000 days: `durv run` on the rdb interface against a plain Python script
//   (urllib and sqlite3's executemany, plain_pull.py), and the features interface against the
//   rdb interface (wall time, and the program's CPU per row).
// - 2,000 gages x 10 years from the features interface: the requests sent per gage and the bytes
//   on the wire per stored row, as the service answered before (no compression, one gage per
//   request) and as it answers now (gzip when asked, the run's defaults, --batch 100: pages of
//   50,000 days filled by 13 gages each); and a week's update of them for --batch 1 to 300
//   (requests, bytes, time, peak memory), which --batch's default is chosen from.
// Each of the first three has an untimed run first: the service keeps the answers it made and
// sends them again (tests/service/answer_cache.py), so the timed runs measure the client, not
// the service's JSON and compression.
// DURV_BENCH_NATIONAL_GAGES changes the 2,000 (a quick look: 200). The run into PostgreSQL
// against a bare COPY is bench_run's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/pull_parts.h"
#include "support/temp_dir.h"
#include "support/test_service.h"

namespace {

using durv::bench::ProgramEnd;
using durv::bench::runBenchProgram;

constexpr int kGages = 200;
constexpr int kDays = 3000;
constexpr double kRows = double{kGages} * kDays;
constexpr int kNationalDays = 3653;  // 10 years from 2000-01-01

int nationalGages() { return durv::bench::countFromEnvironment("DURV_BENCH_NATIONAL_GAGES", 2000); }

struct Fixture {
    durv::test::TempDir tmp;
    std::unique_ptr<durv::test::TestService> service;
    std::string sitesFile;

    Fixture() {
        const auto pages = tmp.path() / "pages";
        durv::bench::writeBenchPages(pages, std::max(kGages, nationalGages()), kNationalDays);
        service = std::make_unique<durv::test::TestService>(pages);
        durv::bench::writeBenchGageLayer(map(kGages), kGages);
        durv::bench::writeBenchGageLayer(map(nationalGages()), nationalGages());
        sitesFile = tmp.file("sites.txt");
        std::ofstream sites(sitesFile);
        for (int g = 0; g < kGages; ++g) sites << durv::bench::benchSiteNumber(g) << '\n';
    }
    std::string map(int gages) const { return tmp.file("gages" + std::to_string(gages) + ".gpkg"); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

struct Measured {
    double seconds = 0, cpuSeconds = 0;
};
Measured g_script, g_rdb, g_features;

struct Pull {
    double requestsPerGage = 0, bytesPerRow = 0, seconds = 0, cpuSeconds = 0;
    long peakKiB = 0;
};
Pull g_before, g_after;
// A week's update of the national pull's gages for each --batch (the gages per request).
std::map<int, Pull> g_updates;

const std::string kLastDay = durv::bench::benchDayText(kDays - 1);  // 2008-03-18

// `durv run` of the first `gages` gages into a new geodatabase, with `more` options.
ProgramEnd durvRun(int gages, const std::string& to, std::vector<std::string> more, int iteration) {
    auto& f = fixture();
    const std::string gdb = f.tmp.file("pull" + std::to_string(iteration) + ".mdb");
    std::vector<std::string> args{"run", "--map", f.map(gages), "--gdb", gdb, "--table", "DailyFlow", "--from",
                                  "1/1/2000", "--to", to, "--service", f.service->baseUrl()};
    args.insert(args.end(), more.begin(), more.end());
    const ProgramEnd end = runBenchProgram(DURV_PROGRAM, args);
    std::filesystem::remove(gdb);
    return end;
}

std::string typedDay(const std::string& day) {  // "2008-03-18" -> "3/18/2008"
    return std::to_string(std::stoi(day.substr(5, 2))) + "/" + std::to_string(std::stoi(day.substr(8, 2))) + "/" +
           day.substr(0, 4);
}

void measure(benchmark::State& state, Measured& into, const std::vector<std::string>& more) {
    int iteration = 0;
    Measured sum;
    // A run before the timed ones: the service then sends the answers it made and kept for
    // it, and the timed runs measure durv rather than the service's JSON and compression.
    durvRun(kGages, typedDay(kLastDay), more, iteration++);
    for (auto _ : state) {
        const ProgramEnd end = durvRun(kGages, typedDay(kLastDay), more, iteration++);
        if (end.status != 0) return state.SkipWithError(("durv run ended with status " + std::to_string(end.status)).c_str());
        sum.seconds += end.seconds;
        sum.cpuSeconds += end.cpuSeconds;
    }
    const auto n = static_cast<double>(state.iterations());
    into = {sum.seconds / n, sum.cpuSeconds / n};
    state.counters["rows/s"] = kRows / into.seconds;
    state.counters["CPU s"] = into.cpuSeconds;
}

void BM_PlainScript(benchmark::State& state) {
    auto& f = fixture();
    int iteration = 0;
    Measured sum;
    const auto plainPull = [&] {
        const std::string db = f.tmp.file("plain" + std::to_string(iteration++) + ".sqlite");
        const ProgramEnd end = runBenchProgram(
            "python3", {PLAIN_PULL_SCRIPT, f.service->baseUrl(), f.sitesFile, db, "2000-01-01", kLastDay});
        std::filesystem::remove(db);
        return end;
    };
    plainPull();  // untimed, as for durv's runs: the service's answers made and kept
    for (auto _ : state) {
        const ProgramEnd end = plainPull();
        if (end.status != 0) return state.SkipWithError("the plain script failed");
        sum.seconds += end.seconds;
        sum.cpuSeconds += end.cpuSeconds;
    }
    const auto n = static_cast<double>(state.iterations());
    g_script = {sum.seconds / n, sum.cpuSeconds / n};
    state.counters["rows/s"] = kRows / g_script.seconds;
}

void BM_RdbRun(benchmark::State& state) { measure(state, g_rdb, {}); }
void BM_FeaturesRun(benchmark::State& state) { measure(state, g_features, {"--interface", "features"}); }

// The national pull from the features interface: requests and bytes on the wire per row.
void nationalPull(benchmark::State& state, Pull& into, bool gzip, const std::vector<std::string>& more) {
    auto& f = fixture();
    const int gages = nationalGages();
    int iteration = 0;
    for (auto _ : state) {
        f.service->reset();
        f.service->setGzip(gzip);
        std::vector<std::string> args{"--interface", "features"};
        args.insert(args.end(), more.begin(), more.end());
        const ProgramEnd end = durvRun(gages, "12/31/2009", args, 100 + iteration++);
        if (end.status != 0) return state.SkipWithError(("durv run ended with status " + std::to_string(end.status)).c_str());
        const auto traffic = f.service->traffic();
        into.requestsPerGage = static_cast<double>(traffic.requests) / gages;
        into.bytesPerRow = static_cast<double>(traffic.bytes) / (double{1} * gages * kNationalDays);
        into.seconds = end.seconds;
        into.cpuSeconds = end.cpuSeconds;
        into.peakKiB = end.peakKiB;
    }
    f.service->reset();
    state.counters["requests/gage"] = into.requestsPerGage;
    state.counters["bytes/row"] = into.bytesPerRow;
    state.counters["peak MiB"] = static_cast<double>(into.peakKiB) / 1024;
}

// As the service was answered before: uncompressed pages, one gage per request.
void BM_NationalPullBefore(benchmark::State& state) { nationalPull(state, g_before, false, {"--batch", "1"}); }
// With the run's defaults now.
void BM_NationalPullNow(benchmark::State& state) { nationalPull(state, g_after, true, {}); }
// A week later every gage has seven more days: `durv run --update` of the national pull's table
// with N gages per request (compressed pages), each from a copy of the same table.
void BM_WeeklyUpdate(benchmark::State& state) {
    auto& f = fixture();
    const int gages = nationalGages();
    const int batch = static_cast<int>(state.range(0));
    const std::string pulled = f.tmp.file("pulled.mdb");
    const auto run = [&](const std::string& gdb, const std::string& to, std::vector<std::string> more) {
        std::vector<std::string> args{"run", "--map", f.map(gages), "--gdb", gdb, "--table", "DailyFlow", "--from",
                                      "1/1/2000", "--to", to, "--service", f.service->baseUrl(), "--interface",
                                      "features"};
        args.insert(args.end(), more.begin(), more.end());
        return runBenchProgram(DURV_PROGRAM, args);
    };
    if (!std::filesystem::exists(pulled)) {
        f.service->reset();
        if (run(pulled, "12/31/2009", {}).status != 0) return state.SkipWithError("the national pull failed");
        f.service->changeRecord("", 7);
    }
    for (auto _ : state) {
        const std::string gdb = f.tmp.file("update" + std::to_string(batch) + ".mdb");
        std::filesystem::copy_file(pulled, gdb, std::filesystem::copy_options::overwrite_existing);
        f.service->reset();
        f.service->setGzip(true);
        const ProgramEnd end = run(gdb, "1/7/2010", {"--update", "--batch", std::to_string(batch)});
        std::filesystem::remove(gdb);
        if (end.status != 0) return state.SkipWithError(("durv run ended with status " + std::to_string(end.status)).c_str());
        Pull& into = g_updates[batch];
        const auto traffic = f.service->traffic();
        into.requestsPerGage = static_cast<double>(traffic.requests) / gages;
        into.bytesPerRow = static_cast<double>(traffic.bytes) / (double{7} * gages);
        into.seconds = end.seconds;
        into.cpuSeconds = end.cpuSeconds;
        into.peakKiB = end.peakKiB;
        state.counters["requests/gage"] = into.requestsPerGage;
    }
    f.service->reset();
}

BENCHMARK(BM_PlainScript)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RdbRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FeaturesRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_NationalPullBefore)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_NationalPullNow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// Last: it adds a week to the service's record.
BENCHMARK(BM_WeeklyUpdate)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->Arg(1)->Arg(13)->Arg(50)->Arg(100)->Arg(300);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%d gages x %d days = %.0f rows, on loopback\n", kGages, kDays, kRows);
    if (g_script.seconds > 0 && g_rdb.seconds > 0)
        std::printf("rdb run / plain script:        %5.2f  (%.3f s against %.3f s; target: at most 0.50)\n",
                    g_rdb.seconds / g_script.seconds, g_rdb.seconds, g_script.seconds);
    if (g_features.seconds > 0 && g_rdb.seconds > 0) {
        std::printf("features run / rdb run, wall:  %5.2f  (%.3f s against %.3f s; target: at most 1.50)\n",
                    g_features.seconds / g_rdb.seconds, g_features.seconds, g_rdb.seconds);
        std::printf("features / rdb, CPU per row:   %5.2f  (%.2f us against %.2f us; target: at most 2.00)\n",
                    g_features.cpuSeconds / g_rdb.cpuSeconds, g_features.cpuSeconds / kRows * 1e6,
                    g_rdb.cpuSeconds / kRows * 1e6);
    }
    if (g_before.bytesPerRow > 0 && g_after.bytesPerRow > 0) {
        std::printf("\n%d gages x 10 years from the features interface\n", nationalGages());
        std::printf("requests per gage:   before %.3f, now %.3f  (target: at most 0.25)\n", g_before.requestsPerGage,
                    g_after.requestsPerGage);
        std::printf("bytes per stored row: before %.1f, now %.1f, ratio %.2f  (target: at most 0.50)\n",
                    g_before.bytesPerRow, g_after.bytesPerRow, g_after.bytesPerRow / g_before.bytesPerRow);
        std::printf("run time:            before %.1f s, now %.1f s\n", g_before.seconds, g_after.seconds);
        std::printf("peak memory:         before %.0f MiB, now %.0f MiB\n", static_cast<double>(g_before.peakKiB) / 1024,
                    static_cast<double>(g_after.peakKiB) / 1024);
    }
    if (!g_updates.empty()) {
        std::printf("\na week's update of the %d gages (7 new days each)\n", nationalGages());
        std::printf("--batch  requests/gage  bytes/row  wall s  CPU s  peak MiB\n");
        for (const auto& [batch, pull] : g_updates)
            std::printf("%7d  %13.3f  %9.1f  %6.1f  %5.1f  %8.0f\n", batch, pull.requestsPerGage, pull.bytesPerRow,
                        pull.seconds, pull.cpuSeconds, static_cast<double>(pull.peakKiB) / 1024);
    }
    return 0;
}
