// bench_continuous: the continuous record of 100 gages × 3 years at 15 minutes (10.5 million
// readings) from the service's features pages into a new GeoPackage table, each gage as a run
// takes it: its pages read (50,000 readings each, padded as the browser delivers them, so read
// in place), its data lines made in memory, the rows written; then the series index built
// after the load. Beside it, a bare SQLite insert of the same rows in one transaction.
// Prints rows/s of the whole, of its parts before the writing (the pages read, the data lines
// made) and of the writing, and the peak memory after 10 and after 100 gages as a multiple of
// the largest page.
#include <malloc.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/scratch.h"
#include "gis/instant.h"
#include "platform/console/silent.h"
#include "platform/gdal/install.h"
#include "platform/scripted/scripted_toolkit.h"
#include "retrieval/continuous_pages.h"
#include "services/services_scope.h"
#include "timeseries/modMorvane.h"
#include "toolkit/browser.h"

namespace durv {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGages = 100;
constexpr int kFewGages = 10;
constexpr std::int64_t kReadings = 1095LL * 96;  // three years at 15 minutes
constexpr std::int64_t kPageSize = 50000;
constexpr std::int64_t kBegin = 1577836800;  // 2020-01-01T00:00:00Z

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The high-water mark of the process's resident memory, in bytes.
long long peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}

// The resident memory at the start of the measured part, as the high-water mark from here on:
// the memory glibc keeps of what was freed while the pages were made is given back first, and
// the mark (which the making of the pages raised) is reset to the memory resident now, so that
// every page the run touches counts.
long long startPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return peakResidentBytes();
}

// The pages of one window as the service sends them: features in Eastern standard time with
// their offset, a value as text, approval and qualifier, linked by relative next links.
std::vector<std::string> windowPages() {
    std::vector<std::string> pages;
    for (std::int64_t first = 0; first < kReadings; first += kPageSize) {
        std::string page = R"({"type":"FeatureCollection","features":[)";
        const std::int64_t last = std::min(kReadings, first + kPageSize);
        for (std::int64_t i = first; i < last; ++i) {
            const DateTime local = fromEpochSeconds(kBegin + i * 900 - 5 * 3600);
            char time[40];
            std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:00-05:00", local.date.year, local.date.month,
                          local.date.day, local.hour, local.minute);
            page += i == first ? "" : ",";
            page += R"({"type":"Feature","id":")" + std::to_string(i) + R"(","geometry":null,"properties":{"time":")" +
                    time + R"(","value":")" + std::to_string(100 + i % 997) + "." + std::to_string(i % 100) +
                    R"(","unit_of_measure":"ft^3/s","approval_status":"Approved","qualifier":null,)"
                    R"("parameter_code":"00060","monitoring_location_id":"USGS-01646500","time_series_id":"ts-1"}})";
        }
        page += R"(],"numberReturned":)" + std::to_string(last - first) + R"(,"links":[)";
        if (last < kReadings) page += R"({"rel":"next","href":"?cursor=)" + std::to_string(last) + R"("})";
        page += "]}";
        // As the browser hands a page over: one allocation of its size and the JSON parser's
        // padding, so that it is read in place.
        std::string delivered;
        delivered.reserve(page.size() + 2 + ui::kPageTextPadding);
        delivered = page;
        pages.push_back(std::move(delivered));
    }
    return pages;
}

struct Figures {
    double runSeconds = 0, writeSeconds = 0, indexSeconds = 0, bareSeconds = 0;
    double pagesSeconds = 0, textSeconds = 0;  // the parts before the writing
    std::int64_t rows = 0;
    long long peakBefore = 0, peakFew = 0, peakAll = 0;
    std::size_t largestPage = 0;
};
Figures g_figures;

void check(int rc, int expected, sqlite3* db, const char* what) {
    if (rc != expected) throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The same rows with one prepared statement in one transaction, the instants as their text.
double bareInsert(const std::string& path, const DataLines& lines) {
    sqlite3* raw = nullptr;
    check(sqlite3_open(path.c_str(), &raw), SQLITE_OK, raw, "open");
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
    check(sqlite3_exec(db.get(),
                       "CREATE TABLE C (OBJECTID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, FeatureID MEDIUMINT, "
                       "TSTypeID MEDIUMINT, TSDateTime DATETIME, TSValue REAL)",
                       nullptr, nullptr, nullptr),
          SQLITE_OK, db.get(), "create");
    const auto start = Clock::now();
    check(sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK, db.get(), "begin");
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db.get(), "INSERT INTO C (FeatureID, TSTypeID, TSDateTime, TSValue) VALUES (?, ?, ?, ?)", -1,
                             &stmt, nullptr),
          SQLITE_OK, db.get(), "prepare");
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> insert(stmt, sqlite3_finalize);
    for (int g = 0; g < kGages; ++g)
        for (const std::string_view line : lines) {
            const std::size_t date = 14, value = date + 21, valueEnd = line.find('\t', value);
            sqlite3_bind_int(stmt, 1, g + 1);
            sqlite3_bind_int(stmt, 2, 1);
            sqlite3_bind_text(stmt, 3, line.data() + date, 20, SQLITE_STATIC);
            sqlite3_bind_double(stmt, 4, std::strtod(std::string(line.substr(value, valueEnd - value)).c_str(), nullptr));
            check(sqlite3_step(stmt), SQLITE_DONE, db.get(), "insert");
            sqlite3_reset(stmt);
        }
    check(sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, db.get(), "commit");
    return seconds(Clock::now() - start);
}

void BM_ContinuousRecord(benchmark::State& state) {
    const ServicesScope services;
    platform::scripted::ScriptedToolkit toolkit;
    platform::gdal::installGdalHost();
    platform::console::installSilentProgress();
    bench::ScratchFolder scratch("continuous");
    const std::string folder = scratch.path.string();
    const std::vector<std::string> pages = windowPages();
    Figures& f = g_figures;
    f.largestPage = pages.front().size();
    const std::string url = "http://127.0.0.1:9/collections/continuous/items?time=w";
    for (auto _ : state) {
        newAccessWorkspaceFactory()->create(folder, "Flows");
        auto table = MakeTSTable("Continuous", folder, "Flows", false, true);
        if (!table) return state.SkipWithError("no table");
        f.peakBefore = startPeak();
        DataLines last;
        const auto start = Clock::now();
        for (int g = 0; g < kGages; ++g) {
            ContinuousPages window("USGS", "01646500", {url}, continuousRecordsForPeriod(kBegin, kBegin + kReadings * 900));
            const auto pagesStart = Clock::now();
            for (const std::string& page : pages) window.addPage(page);
            const auto textStart = Clock::now();
            // As the run hands them to the writing: the data lines in memory, no page file.
            DataLines lines;
            lines.reserve(static_cast<std::size_t>(window.records()), window.dataLineCharacters());
            window.forEachDataLine([&lines](std::string_view line) { lines.push_back(line); });
            f.pagesSeconds += seconds(textStart - pagesStart);
            f.textSeconds += seconds(Clock::now() - textStart);
            if (static_cast<std::int64_t>(lines.size()) != kReadings)
                return state.SkipWithError("the data lines are not every reading");
            bool flag = false;
            const auto writeStart = Clock::now();
            PopulateDURVSFTable(table, g + 1, 1, 1, 2, 3, 4, lines, flag, nullptr);
            f.writeSeconds += seconds(Clock::now() - writeStart);
            if (flag) return state.SkipWithError("the population failed");
            f.rows += static_cast<std::int64_t>(lines.size());
            if (g + 1 == kFewGages) f.peakFew = peakResidentBytes();
            if (g + 1 == kGages) last = std::move(lines);
        }
        table->flush();
        const auto indexStart = Clock::now();
        table->seriesStore({1, 2, 3, -1})->ensureSeriesIndex();
        f.indexSeconds = seconds(Clock::now() - indexStart);
        f.runSeconds = seconds(Clock::now() - start);
        f.peakAll = peakResidentBytes();
        table.reset();
        f.bareSeconds = bareInsert(folder + "/bare.sqlite", last);
    }
    state.counters["rows"] = static_cast<double>(f.rows);
}

BENCHMARK(BM_ContinuousRecord)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace durv

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& f = durv::g_figures;
    if (f.rows == 0) return 0;
    const double mib = 1024.0 * 1024.0, page = static_cast<double>(f.largestPage);
    std::printf("\ncontinuous record: %lld readings of %d gages (3 years at 15 minutes each)\n",
                static_cast<long long>(f.rows), durv::kGages);
    std::printf("whole (pages read, data lines, rows, index): %.1f s, %.2f M rows/s\n", f.runSeconds,
                static_cast<double>(f.rows) / f.runSeconds / 1e6);
    std::printf("  pages read (JSON, instants):      %.1f s, %.2f M rows/s\n", f.pagesSeconds,
                static_cast<double>(f.rows) / f.pagesSeconds / 1e6);
    std::printf("  data lines made:                  %.1f s, %.2f M rows/s\n", f.textSeconds,
                static_cast<double>(f.rows) / f.textSeconds / 1e6);
    std::printf("rows written into the GeoPackage:   %.1f s, %.2f M rows/s  (target: at least 1)\n", f.writeSeconds,
                static_cast<double>(f.rows) / f.writeSeconds / 1e6);
    std::printf("bare SQLite insert of the same rows: %.1f s, %.2f M rows/s; writing/bare %.2f\n", f.bareSeconds,
                static_cast<double>(f.rows) / f.bareSeconds / 1e6, f.writeSeconds / f.bareSeconds);
    std::printf("series index after the load:        %.1f s\n", f.indexSeconds);
    std::printf("largest page %.1f MiB; peak memory beyond the start: after %d gages %.1f MiB (%.2f pages), after %d "
                "gages %.1f MiB (%.2f pages)  (target: flat, at most 2.5 pages)\n",
                page / mib, durv::kFewGages, static_cast<double>(f.peakFew - f.peakBefore) / mib,
                static_cast<double>(f.peakFew - f.peakBefore) / page, durv::kGages,
                static_cast<double>(f.peakAll - f.peakBefore) / mib, static_cast<double>(f.peakAll - f.peakBefore) / page);
    return 0;
}
