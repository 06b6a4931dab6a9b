// bench_run: the whole retrieval as a `durv run` program against its raw parts, on the local
// test service on loopback. Beside the run: the same pages fetched one after another with a
// plain HTTP client, and the rows inserted with one prepared statement in one transaction.
// The same pair again with the service holding each answer back 100 ms, as a distant one
// does; and the peak memory of a 1,000-gage run against a 10-gage run. Prints the ratios
// and the targets. The same run into a PostgreSQL table of a local server (Unix socket,
// durable commits), beside a bare COPY of the same rows in one transaction and one with a COPY
// and a commit for each gage.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/pull_parts.h"
#include "retrieval/prefetch_setting.h"
#include "support/pg_server.h"
#include "support/temp_dir.h"
#include "support/test_service.h"

namespace {

// The run, the raw fetch, the raw insert and the COPY benchmarks all take their sizes from these
// two constants, so their seconds are for the same 200 x 3000 = 600000 rows and can be divided by
// one another in main.
constexpr int kGages = 200;
constexpr int kDays = 3000;
constexpr std::int64_t kRows = std::int64_t{kGages} * kDays;
// The distant service: fewer gages, each answer 100 ms late.
constexpr int kDelayedGages = 100;
// Fetched one after another, the 100 delayed pages cost at least 100 x 100 ms = 10 s of waiting
// alone.
constexpr auto kDelay = std::chrono::milliseconds(100);
// Memory flat in the number of gages: a short record each, many gages.
constexpr int kManyGages = 1000;
// Each count used for a map gets a file named after it, so the four counts should stay different
// from one another.
constexpr int kFewGages = 10;

using durv::bench::benchDayText;
using durv::bench::benchSiteNumber;

// Everything the three benchmarks share: the pages, the gage layer and the service.
struct Fixture {
    // Declared before the service, so it is destroyed after it and the folder object outlives the
    // service that was given a path in it.
    durv::test::TempDir tmp;
    std::unique_ptr<durv::test::TestService> service;
    // BM_RawInsert binds these strings without a copy, so the vector must not change once the
    // constructor has filled it.
    std::vector<std::string> days;

    Fixture() {
        for (int d = 0; d < kDays; ++d) days.push_back(benchDayText(d));
        const auto pages = tmp.path() / "pages";
        durv::bench::writeBenchPages(pages, kManyGages, kDays);
        service = std::make_unique<durv::test::TestService>(pages);
        for (const int count : {kGages, kDelayedGages, kManyGages, kFewGages})
            durv::bench::writeBenchGageLayer(mapOf(count), count);
    }

    // The map with the first `count` gages.
    std::string mapOf(int count) const { return tmp.file("gages" + std::to_string(count) + ".gpkg"); }

    std::string target(int g) const {
        return "/durv/discharge?site_no=" + benchSiteNumber(g) + "&agency_cd=USGS&begin_date=2000-01-01&end_date=" +
               days.back() + "&set_logscale_y=1&format=rdb&date_format=YYYY-MM-DD&rdb_compression=&submitted_form=brief_list";
    }
};

// Built at the first call and kept until the program ends, so all benchmarks work on the same
// pages, maps and service.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Seconds per iteration, as measured, for the summary.
double g_runSeconds = 0, g_fetchSeconds = 0, g_insertSeconds = 0, g_pgRunSeconds = 0, g_copySeconds = 0,
       g_copyPerGageSeconds = 0, g_pgRunCpuSeconds = 0;

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

using durv::bench::ProgramEnd;

// Runs the durv program itself, its output thrown away.
ProgramEnd runProgram(const std::vector<std::string>& args) { return durv::bench::runBenchProgram(DURV_PROGRAM, args); }

// One whole run of the first `gages` gages into a new geodatabase; its seconds, or a
// negative number after an error reported to the state.
double timedRun(benchmark::State& state, int gages, int iteration, long* peakKiB = nullptr, double* cpuSeconds = nullptr,
                const std::vector<std::string>& extra = {}) {
    auto& f = fixture();
    const std::string gdb = f.tmp.file("run" + std::to_string(gages) + "_" + std::to_string(iteration) + ".mdb");
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> args{"run", "--map", f.mapOf(gages), "--gdb", gdb, "--table", "DailyFlow", "--from",
                                  "1/1/2000", "--to", "12/31/2010", "--service", f.service->baseUrl()};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramEnd end = runProgram(args);
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    if (end.status != 0) {
        state.SkipWithError(("durv run ended with status " + std::to_string(end.status)).c_str());
        return -1;
    }
    if (peakKiB) *peakKiB = end.peakKiB;
    if (cpuSeconds) *cpuSeconds += end.cpuSeconds;
    std::filesystem::remove(gdb);
    return elapsed;
}

// The pages of the first `gages` gages fetched one after another; false after an error.
bool fetchPages(benchmark::State& state, int gages, std::int64_t& bytes) {
    auto& f = fixture();
    for (int g = 0; g < gages; ++g) {
        auto answer = f.service->fetch("GET", f.target(g));
        if (answer.status != 200) {
            state.SkipWithError("a page was not fetched");
            return false;
        }
        // Added to the caller's total, which runs on over the iterations, as SetBytesProcessed
        // expects.
        bytes += static_cast<std::int64_t>(answer.body.size());
    }
    return true;
}

// Holds the service's answers back for the length of a benchmark.
struct ServiceDelay {
    // The destructor puts the delay back to 0 on every way out of the benchmark, an early return
    // included, so the benchmarks that follow get prompt answers.
    explicit ServiceDelay(std::chrono::milliseconds delay) { fixture().service->setDelay(delay); }
    ~ServiceDelay() { fixture().service->setDelay(std::chrono::milliseconds(0)); }
};

// A figure left at 0 means that its benchmark was filtered out or failed; main prints a summary
// only when the figures it divides are above 0.
double g_delayedRunSeconds = 0, g_delayedFetchSeconds = 0, g_runCpuSeconds = 0, g_delayedRunCpuSeconds = 0;
long g_fewPeakKiB = 0, g_manyPeakKiB = 0;

// The mean seconds of whole runs of the first `gages` gages, and the program's mean CPU
// seconds in `cpuSeconds`; 0 after an error.
double meanRunSeconds(benchmark::State& state, int gages, double& cpuSeconds) {
    int iteration = 0;
    double total = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double elapsed = timedRun(state, gages, iteration++, nullptr, &cpu);
        // After SkipWithError the loop has to be left at once. The early return also leaves the
        // caller's cpuSeconds as it was.
        if (elapsed < 0) return 0;
        total += elapsed;
    }
    cpuSeconds = cpu / static_cast<double>(state.iterations());
    state.counters["durv CPU s"] = cpuSeconds;
    return total / static_cast<double>(state.iterations());
}

// The mean seconds of fetching the first `gages` pages one after another; 0 after an error.
double meanFetchSeconds(benchmark::State& state, int gages) {
    double total = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!fetchPages(state, gages, bytes)) return 0;
        total += seconds(std::chrono::steady_clock::now() - start);
    }
    // The library divides this total by the measured time and reports bytes per second.
    state.SetBytesProcessed(bytes);
    return total / static_cast<double>(state.iterations());
}

void BM_DurvRun(benchmark::State& state) {
    g_runSeconds = meanRunSeconds(state, kGages, g_runCpuSeconds);
    // kIsRate divides the total by the elapsed time, so the rows of all iterations are given here,
    // not those of one.
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_RawFetch(benchmark::State& state) { g_fetchSeconds = meanFetchSeconds(state, kGages); }

void BM_DurvRunDelayed(benchmark::State& state) {
    // Has to be a named object: a temporary would set the delay back to 0 before the run began.
    const ServiceDelay delay(kDelay);
    g_delayedRunSeconds = meanRunSeconds(state, kDelayedGages, g_delayedRunCpuSeconds);
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kDelayedGages) * kDays *
                                                      static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_RawFetchDelayed(benchmark::State& state) {
    const ServiceDelay delay(kDelay);
    g_delayedFetchSeconds = meanFetchSeconds(state, kDelayedGages);
}

// The run at a service whose answers come late, for each prefetch depth: how much fetching
// ahead gains, and where it stops gaining (Qt Network opens at most six HTTP/1.1 connections
// to one host).
constexpr int kCurveGages = kDelayedGages;
const int kCurveDepths[] = {0, 1, 2, 4, 5, 8, 16};
std::map<int, double> g_curveSeconds;

void BM_PrefetchCurve(benchmark::State& state) {
    const ServiceDelay delay(kDelay);
    const int depth = static_cast<int>(state.range(0));
    int iteration = 0;
    double total = 0;
    for (auto _ : state) {
        const double elapsed =
            timedRun(state, kCurveGages, 1000 + depth * 10 + iteration++, nullptr, nullptr, {"--prefetch", std::to_string(depth)});
        if (elapsed < 0) return;
        total += elapsed;
    }
    g_curveSeconds[depth] = total / static_cast<double>(state.iterations());
}

// Runs the small and the large map in each iteration and keeps the last peak of each. main
// subtracts them, which takes out the memory the program needs whatever the number of gages.
void BM_PeakMemory(benchmark::State& state) {
    int iteration = 0;
    for (auto _ : state) {
        if (timedRun(state, kFewGages, iteration, &g_fewPeakKiB) < 0) return;
        if (timedRun(state, kManyGages, iteration++, &g_manyPeakKiB) < 0) return;
    }
    state.counters["few MiB"] = static_cast<double>(g_fewPeakKiB) / 1024.0;
    state.counters["many MiB"] = static_cast<double>(g_manyPeakKiB) / 1024.0;
}

struct SqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

// Times a full cycle, from opening a new file to closing it, since the durv run it is compared
// with also creates and closes its output. The deletion of the file is left out of the summary's
// figure.
void BM_RawInsert(benchmark::State& state) {
    auto& f = fixture();
    int iteration = 0;
    double total = 0;
    for (auto _ : state) {
        const std::string path = f.tmp.file("raw" + std::to_string(iteration++) + ".sqlite");
        const auto start = std::chrono::steady_clock::now();
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        std::unique_ptr<sqlite3, SqliteClose> db(raw);
        // A plain rowid table: the bare insert the run is measured against.
        sqlite3_exec(db.get(),
                     "PRAGMA synchronous=FULL; CREATE TABLE DailyFlow (OBJECTID INTEGER PRIMARY KEY, "
                     "FeatureID INTEGER, TSTypeID INTEGER, TSDateTime DATE, TSValue DOUBLE); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* rawStatement = nullptr;
        sqlite3_prepare_v2(db.get(), "INSERT INTO DailyFlow (FeatureID, TSTypeID, TSDateTime, TSValue) VALUES (?,?,?,?)",
                           -1, &rawStatement, nullptr);
        std::unique_ptr<sqlite3_stmt, StatementFinalize> insert(rawStatement);
        for (int g = 0; g < kGages; ++g)
            for (int d = 0; d < kDays; ++d) {
                // FeatureID is g + 1, the same numbering as HydroID in the gage layer.
                sqlite3_bind_int(insert.get(), 1, g + 1);
                sqlite3_bind_int(insert.get(), 2, 0);
                const std::string& day = f.days[static_cast<std::size_t>(d)];
                // SQLITE_STATIC tells SQLite not to copy the text. That holds because the string
                // lives in the fixture, beyond the step that reads it.
                sqlite3_bind_text(insert.get(), 3, day.c_str(), static_cast<int>(day.size()), SQLITE_STATIC);
                sqlite3_bind_double(insert.get(), 4, 100 + (d % 997));
                sqlite3_step(insert.get());
                // A stepped statement must be reset before new values can be bound to it.
                sqlite3_reset(insert.get());
            }
        // The statement is finalized before the connection goes: sqlite3_close refuses to close
        // while one is still open.
        insert.reset();
        // With synchronous=FULL the commit waits for the disk, so the cost of making the rows
        // durable falls within the measured time.
        sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
        db.reset();
        total += seconds(std::chrono::steady_clock::now() - start);
        std::filesystem::remove(path);
    }
    g_insertSeconds = total / static_cast<double>(state.iterations());
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// The database server of the PostgreSQL benchmarks, with the server's default durable commits.
durv::test::PgServer& benchServer() {
    static durv::test::PgServer server(true);
    // A static initialised by a lambda makes the database once, on the first call and after the
    // server above is up. Later calls only return the server.
    static const bool created = [] {
        server.createDatabase("bench");
        return true;
    }();
    (void)created;
    return server;
}

// The same run as BM_DurvRun, but --gdb is given a connection to the bench database, and each
// iteration writes a table of its own. A failure returns before the results are stored, so main
// leaves the PostgreSQL summary out.
void BM_DurvRunPostgres(benchmark::State& state) {
    auto& f = fixture();
    auto& server = benchServer();
    int iteration = 0;
    double total = 0, cpu = 0;
    for (auto _ : state) {
        const std::string table = "DurvRun" + std::to_string(iteration++);
        const auto start = std::chrono::steady_clock::now();
        const ProgramEnd end = runProgram({"run", "--map", f.mapOf(kGages), "--gdb", server.connection("bench"), "--table",
                                           table, "--from", "1/1/2000", "--to", "12/31/2010", "--service",
                                           f.service->baseUrl()});
        const int status = end.status;
        cpu += end.cpuSeconds;
        total += seconds(std::chrono::steady_clock::now() - start);
        if (status != 0) {
            state.SkipWithError(("durv run into PostgreSQL ended with status " + std::to_string(status)).c_str());
            return;
        }
        // The quotes keep the capitals of the name, which PostgreSQL would otherwise fold to lower
        // case. The drop comes after the clock was read and is not in the summary's seconds.
        server.sql("bench", "DROP TABLE \"" + table + "\"");
    }
    g_pgRunSeconds = total / static_cast<double>(state.iterations());
    g_pgRunCpuSeconds = cpu / static_cast<double>(state.iterations());
    state.counters["durv CPU s"] = g_pgRunCpuSeconds;
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// libpq wants PQfinish even for a connection that failed, so the handle is wrapped before its
// status is looked at.
struct PgFinish {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct PgClear {
    void operator()(PGresult* r) const { PQclear(r); }
};

// DROP TABLE IF EXISTS raises a notice when there is no table, as in a first iteration; libpq
// would print it to stderr amid the benchmark's output.
void quietNotices(void*, const char*) {}

// For statements that return no rows. Starting a COPY answers PGRES_COPY_IN instead, which would
// count as a failure here, hence startCopy in rawCopy.
bool commandOk(PGconn* conn, const char* sql) {
    std::unique_ptr<PGresult, PgClear> result(PQexec(conn, sql));
    return PQresultStatus(result.get()) == PGRES_COMMAND_OK;
}

// The same rows with libpq alone into the same table shape. `perGage` false: one COPY in one
// transaction, the series index built after (what the server needs at the least); true: a
// COPY and a commit for each gage into a table with its index from the start, as a run writes
// (what the server needs for rows committed gage by gage).
void rawCopy(benchmark::State& state, bool perGage, double& perIteration) {
    auto& f = fixture();
    auto& server = benchServer();
    // A host that is a directory path makes libpq connect through the Unix socket in it.
    const std::string conninfo = "dbname=bench host=" + server.socketDir().string() + " user=postgres";
    std::unique_ptr<PGconn, PgFinish> conn(PQconnectdb(conninfo.c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(conn.get()));
        return;
    }
    PQsetNoticeProcessor(conn.get(), quietNotices, nullptr);
    const char* const index = "CREATE INDEX ON raw_copy (\"FeatureID\", \"TSTypeID\", \"TSDateTime\")";
    // OBJECTID is left out of the columns, so the server numbers the rows itself through the
    // identity.
    const char* const copySql = "COPY raw_copy (\"FeatureID\", \"TSTypeID\", \"TSDateTime\", \"TSValue\") FROM STDIN";
    const auto startCopy = [&] {
        std::unique_ptr<PGresult, PgClear> copy(PQexec(conn.get(), copySql));
        return PQresultStatus(copy.get()) == PGRES_COPY_IN;
    };
    // Ends the data normally (a null message) and then reads results until there are none, even
    // after a failure, because the connection takes no new command before that. One bad result
    // makes the answer false.
    const auto endCopy = [&] {
        bool ok = PQputCopyEnd(conn.get(), nullptr) == 1;
        while (PGresult* r = PQgetResult(conn.get())) {
            ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        }
        return ok;
    };
    double total = 0;
    for (auto _ : state) {
        // Clears away the previous iteration's table before the clock starts.
        commandOk(conn.get(), "DROP TABLE IF EXISTS raw_copy");
        const auto start = std::chrono::steady_clock::now();
        bool ok = commandOk(conn.get(),
                            "CREATE TABLE raw_copy (\"OBJECTID\" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                            "\"FeatureID\" integer, \"TSTypeID\" integer, \"TSDateTime\" date, "
                            "\"TSValue\" double precision)");
        // Created before the first row, the index is kept up to date by every COPY, and it is
        // committed at once because no transaction is open yet.
        if (perGage) ok = ok && commandOk(conn.get(), index);
        else ok = ok && commandOk(conn.get(), "BEGIN") && startCopy();
        std::string buffer;
        for (int g = 0; ok && g < kGages; ++g) {
            buffer.clear();
            for (int d = 0; d < kDays; ++d) {
                // One line of COPY's text format, tab between columns and newline at the end. Gage
                // 0 on day 0 gives 1, 0, 2000-01-01 and 100.
                buffer += std::to_string(g + 1);
                buffer += "\t0\t";
                buffer += f.days[static_cast<std::size_t>(d)];
                buffer += '\t';
                buffer += std::to_string(100 + (d % 997));
                buffer += '\n';
            }
            // Plain assignment loses no earlier failure, since the loop only enters while ok is
            // true.
            if (perGage) ok = commandOk(conn.get(), "BEGIN") && startCopy();
            // A gage goes out in one call. Its lines have at most 22 characters, so the buffer
            // stays near 66000 bytes and fits the int length.
            ok = ok && PQputCopyData(conn.get(), buffer.data(), static_cast<int>(buffer.size())) == 1;
            if (perGage) ok = ok && endCopy() && commandOk(conn.get(), "COMMIT");
        }
        // The COPY must be ended first, as the connection accepts no other statement during it.
        // The index is then built once over all the rows and committed together with them.
        if (!perGage) ok = ok && endCopy() && commandOk(conn.get(), index) && commandOk(conn.get(), "COMMIT");
        total += seconds(std::chrono::steady_clock::now() - start);
        // Leaving here does not touch perIteration, so the caller's figure stays 0. Closing the
        // connection rolls back a transaction still open.
        if (!ok) {
            state.SkipWithError(PQerrorMessage(conn.get()));
            return;
        }
    }
    commandOk(conn.get(), "DROP TABLE IF EXISTS raw_copy");
    perIteration = total / static_cast<double>(state.iterations());
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_RawCopy(benchmark::State& state) { rawCopy(state, false, g_copySeconds); }
void BM_RawCopyPerGage(benchmark::State& state) { rawCopy(state, true, g_copyPerGageSeconds); }

BENCHMARK(BM_RawFetch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DurvRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawFetchDelayed)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DurvRunDelayed)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PrefetchCurve)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(5)->Arg(8)->Arg(16)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawCopyPerGage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DurvRunPostgres)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_runSeconds > 0 && g_fetchSeconds > 0 && g_insertSeconds > 0) {
        const double raw = g_fetchSeconds + g_insertSeconds;
        std::printf("\n%d gages x %d days = %lld rows, on loopback\n", kGages, kDays, static_cast<long long>(kRows));
        std::printf("durv run:        %8.3f s  %10.0f rows/s  (target: at least 600000); its CPU %.3f s\n",
                    g_runSeconds, static_cast<double>(kRows) / g_runSeconds, g_runCpuSeconds);
        std::printf("raw parts:       %8.3f s  (fetch %.3f s + insert %.3f s)\n", raw, g_fetchSeconds, g_insertSeconds);
        std::printf("ratio run / raw: %8.2f  (target: at most 0.75)\n", g_runSeconds / raw);
    }
    if (g_delayedRunSeconds > 0 && g_delayedFetchSeconds > 0 && g_insertSeconds > 0) {
        // The raw insert of these gages' rows, in proportion to the measured one.
        const double insert = g_insertSeconds * kDelayedGages / kGages;
        const double raw = g_delayedFetchSeconds + insert;
        std::printf("\n%d gages x %d days, each answer %lld ms late\n", kDelayedGages, kDays,
                    static_cast<long long>(kDelay.count()));
        std::printf("durv run:        %8.3f s  %10.0f rows/s; its CPU %.3f s\n", g_delayedRunSeconds,
                    static_cast<double>(kDelayedGages) * kDays / g_delayedRunSeconds, g_delayedRunCpuSeconds);
        std::printf("raw parts:       %8.3f s  (fetch %.3f s + insert %.3f s)\n", raw, g_delayedFetchSeconds, insert);
        std::printf("ratio run / raw: %8.2f  (target: at most 0.35)\n", g_delayedRunSeconds / raw);
    }
    if (!g_curveSeconds.empty()) {
        std::printf("\n%d gages x %d days, each answer %lld ms late, by --prefetch depth (seconds; ratio to the "
                    "default %zu)\n",
                    kCurveGages, kDays, static_cast<long long>(kDelay.count()), durv::kDefaultPrefetchDepth);
        const auto base = g_curveSeconds.find(static_cast<int>(durv::kDefaultPrefetchDepth));
        for (const int depth : kCurveDepths) {
            const auto it = g_curveSeconds.find(depth);
            if (it == g_curveSeconds.end()) continue;
            std::printf("  --prefetch %2d: %8.3f s", depth, it->second);
            if (base != g_curveSeconds.end() && base->second > 0) std::printf("  %5.2f", it->second / base->second);
            std::printf("\n");
        }
    }
    if (g_fewPeakKiB > 0 && g_manyPeakKiB > 0)
        std::printf("\npeak memory:     %d gages %.1f MiB, %d gages %.1f MiB, difference %.1f MiB  (target: at most 20)\n",
                    kFewGages, static_cast<double>(g_fewPeakKiB) / 1024.0, kManyGages,
                    static_cast<double>(g_manyPeakKiB) / 1024.0,
                    static_cast<double>(g_manyPeakKiB - g_fewPeakKiB) / 1024.0);
    if (g_pgRunSeconds > 0 && g_fetchSeconds > 0 && g_copySeconds > 0) {
        const double raw = g_fetchSeconds + g_copySeconds;
        const auto rows = static_cast<double>(kRows);
        std::printf("\ndurv run into PostgreSQL: %8.3f s  %10.0f rows/s; its CPU %.3f s\n", g_pgRunSeconds,
                    rows / g_pgRunSeconds, g_pgRunCpuSeconds);
        std::printf("raw parts:       %8.3f s  (fetch %.3f s + bare COPY %.3f s, %.0f rows/s)\n", raw, g_fetchSeconds,
                    g_copySeconds, rows / g_copySeconds);
        std::printf("ratio run / raw: %8.2f\n", g_pgRunSeconds / raw);
        if (g_copyPerGageSeconds > 0)
            std::printf("bare COPY and commit per gage, index kept: %.3f s (%.0f rows/s); run / (fetch + that): %.2f\n",
                        g_copyPerGageSeconds, rows / g_copyPerGageSeconds,
                        g_pgRunSeconds / (g_fetchSeconds + g_copyPerGageSeconds));
        if (g_runSeconds > 0)
            std::printf("PostgreSQL run / file run: %5.2f  (target: at most 1.00)\n", g_pgRunSeconds / g_runSeconds);
    }
    return 0;
}
