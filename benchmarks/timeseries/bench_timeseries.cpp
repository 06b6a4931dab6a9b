// A hundred years of days for one gage: the reader on its 36,500-line page, the population
// of those lines into a fresh time series table, and the same rows inserted into a bare
// SQLite table with one prepared statement in one transaction. The bare table is a plain
// rowid table of the same columns; the same insert into a table of the geodatabase's own
// definition (OBJECTID AUTOINCREMENT, whose sequence SQLite updates at every statement) is
// measured beside it. Prints lines/s for the reader, rows/s for the writes and the ratio of
// the population to the plain bare insert, the target ratio. The same population into a table
// of a local PostgreSQL server (durable commits), beside a bare COPY of the same rows with
// libpq alone.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "gis/filesystem.h"
#include "platform/console/silent.h"
#include "platform/gdal/install.h"
#include "platform/postgres/pg_workspace.h"
#include "platform/scripted/scripted_toolkit.h"
#include "services/services_scope.h"
#include "support/pg_server.h"
#include "timeseries/modMorvane.h"
#include "timeseries/modUSGSData.h"

namespace durv {
namespace {

constexpr int kDays = 36'500;
using Clock = std::chrono::steady_clock;

// A folder of its own under the system's temporary folder, removed at the end.
class ScratchDir {
public:
    ScratchDir() : path_(std::filesystem::temp_directory_path() / ("durv-bench-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// An rdb page: the service's comment block, column header and format lines, then one line a
// day with a discharge and its qualification code.
std::string dischargePage() {
    std::string page =
        "# ---------------------------------- WARNING ----------------------------------------\n"
        "# Data provided for site 01646500\n#\n"
        "agency_cd\tsite_no\tdatetime\t01_00060_00003\t01_00060_00003_cd\n5s\t15s\t20d\t14n\t10s\n";
    std::mt19937 random(42);
    std::uniform_int_distribution<int> flow(800, 60'000);
    for (int day = 0; day < kDays; ++day) {
        const int year = 1900 + day / 365, dayOfYear = day % 365;
        const int month = 1 + dayOfYear / 31 % 12, dayOfMonth = 1 + dayOfYear % 28;
        char line[96];
        std::snprintf(line, sizeof line, "USGS\t01646500\t%04d-%02d-%02d\t%d\tA\n", year, month, dayOfMonth,
                      flow(random));
        page += line;
    }
    return page;
}

void check(int rc, int expected, sqlite3* db, const char* what) {
    if (rc != expected) throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

constexpr const char* kPlainTable =
    "CREATE TABLE Daily (OBJECTID INTEGER PRIMARY KEY, FeatureID INTEGER, TSTypeID INTEGER, TSDateTime DATE, "
    "TSValue REAL)";
constexpr const char* kAutoincrementTable =
    "CREATE TABLE Daily (OBJECTID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, FeatureID MEDIUMINT, "
    "TSTypeID MEDIUMINT, TSDateTime DATE, TSValue REAL)";

// The bare SQLite insert of the rows the population writes into a new table made by
// `createTable`: the four values bound to one prepared statement, all in one transaction,
// committed. Returns the seconds it took.
double bareInsert(const std::string& path, const char* createTable, const DataLines& lines) {
    sqlite3* raw = nullptr;
    check(sqlite3_open(path.c_str(), &raw), SQLITE_OK, raw, "open");
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
    check(sqlite3_exec(db.get(), createTable, nullptr, nullptr, nullptr), SQLITE_OK, db.get(), "create");

    const auto start = Clock::now();
    check(sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK, db.get(), "begin");
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db.get(), "INSERT INTO Daily (FeatureID, TSTypeID, TSDateTime, TSValue) VALUES (?, ?, ?, ?)",
                             -1, &stmt, nullptr),
          SQLITE_OK, db.get(), "prepare");
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> insert(stmt, sqlite3_finalize);
    for (const std::string_view line : lines) {
        // The date and value columns of "USGS\t01646500\tYYYY-MM-DD\tvalue\tA".
        const std::size_t date = 14, value = date + 11, valueEnd = line.find('\t', value);
        sqlite3_bind_int(stmt, 1, 101);
        sqlite3_bind_int(stmt, 2, 1);
        sqlite3_bind_text(stmt, 3, line.data() + date, 10, SQLITE_STATIC);
        sqlite3_bind_double(stmt, 4, std::strtod(std::string(line.substr(value, valueEnd - value)).c_str(), nullptr));
        check(sqlite3_step(stmt), SQLITE_DONE, db.get(), "insert");
        sqlite3_reset(stmt);
    }
    check(sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, db.get(), "commit");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_TimeSeries(benchmark::State& state) {
    const ServicesScope services;
    platform::scripted::ScriptedToolkit toolkit;  // failures would show here; the benchmark expects none
    platform::gdal::installGdalHost();  // the geodatabase and the local disk
    platform::console::installSilentProgress();
    ScratchDir dir;
    const std::string page = dir.file("tempDURVdata.txt");
    std::ofstream(page, std::ios::binary) << dischargePage();

    double readSeconds = 0, populateSeconds = 0, bareSeconds = 0, autoincrementSeconds = 0;
    int run = 0;
    for (auto _ : state) {
        ++run;
        const auto readStart = Clock::now();
        bool flag = false;
        DataLines lines;
        SortData(page, flag, lines, nullptr);
        readSeconds += std::chrono::duration<double>(Clock::now() - readStart).count();
        if (flag || lines.size() != kDays) state.SkipWithError("the reader did not collect every day");

        state.PauseTiming();
        const std::string database = "Flows" + std::to_string(run);
        newAccessWorkspaceFactory()->create(dir.path(), database);
        auto table = MakeTSTable("Daily", dir.path(), database);
        state.ResumeTiming();

        const auto populateStart = Clock::now();
        PopulateDURVSFTable(table, 101, 1, 1, 2, 3, 4, lines, flag, nullptr);
        populateSeconds += std::chrono::duration<double>(Clock::now() - populateStart).count();
        if (flag || !toolkit.transcript().empty()) state.SkipWithError("the population failed");
        table.reset();

        state.PauseTiming();
        bareSeconds += bareInsert(dir.file("bare" + std::to_string(run) + ".sqlite"), kPlainTable, lines);
        autoincrementSeconds +=
            bareInsert(dir.file("autoincrement" + std::to_string(run) + ".sqlite"), kAutoincrementTable, lines);
        state.ResumeTiming();
    }
    const double work = static_cast<double>(kDays) * run;
    state.counters["read_lines_per_s"] = work / readSeconds;
    state.counters["populate_rows_per_s"] = work / populateSeconds;
    state.counters["bare_sqlite_rows_per_s"] = work / bareSeconds;
    state.counters["bare_autoincrement_rows_per_s"] = work / autoincrementSeconds;
    state.counters["populate_to_bare"] = bareSeconds / populateSeconds;  // the target ratio
}

// The value column of "USGS\t01646500\tYYYY-MM-DD\tvalue\tA".
std::string_view valueOf(std::string_view line) {
    const std::size_t value = 25;
    return line.substr(value, line.find('\t', value) - value);
}

struct PgFinish {
    void operator()(PGconn* c) const { PQfinish(c); }
};

bool commandOk(PGconn* conn, const std::string& sql) {
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn, sql.c_str()), PQclear);
    return PQresultStatus(result.get()) == PGRES_COMMAND_OK;
}

void quiet(void*, const char*) {}

// The rows of the population with libpq alone: one COPY into a table of the same definition
// (identity key and series index), in one transaction, committed. The seconds it took.
double bareCopy(PGconn* conn, const std::string& table, const DataLines& lines) {
    const std::string create = "CREATE TABLE " + table +
                               " (\"OBJECTID\" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, \"FeatureID\" integer, "
                               "\"TSTypeID\" integer, \"TSDateTime\" date, \"TSValue\" double precision); "
                               "CREATE INDEX ON " + table + " (\"FeatureID\", \"TSTypeID\", \"TSDateTime\")";
    if (!commandOk(conn, create)) throw std::runtime_error(PQerrorMessage(conn));
    const auto start = Clock::now();
    bool ok = commandOk(conn, "BEGIN");
    std::unique_ptr<PGresult, decltype(&PQclear)> copy(
        PQexec(conn, ("COPY " + table + " (\"FeatureID\", \"TSTypeID\", \"TSDateTime\", \"TSValue\") FROM STDIN").c_str()),
        PQclear);
    ok = ok && PQresultStatus(copy.get()) == PGRES_COPY_IN;
    std::string text;
    for (std::string_view line : lines) {
        text += "101\t1\t";
        text += line.substr(14, 10);
        text += '\t';
        text += valueOf(line);
        text += '\n';
    }
    ok = ok && PQputCopyData(conn, text.data(), static_cast<int>(text.size())) == 1 && PQputCopyEnd(conn, nullptr) == 1;
    while (PGresult* r = PQgetResult(conn)) {
        ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    ok = ok && commandOk(conn, "COMMIT");
    if (!ok) throw std::runtime_error(PQerrorMessage(conn));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_PopulatePostgres(benchmark::State& state) {
    const ServicesScope services;
    platform::scripted::ScriptedToolkit toolkit;
    platform::gdal::installGdalHost();
    platform::console::installSilentProgress();
    static test::PgServer server(true);
    static const bool created = [] {
        server.createDatabase("bench");
        return true;
    }();
    (void)created;
    const auto target = platform::postgres::parseTarget(server.connection("bench"));
    const std::string standIn = "/bench/stand-in/database.mdb";
    hostServices().workspaceFactory = [&] { return std::make_unique<platform::postgres::TargetFactory>(standIn, target, nullptr); };
    std::unique_ptr<PGconn, PgFinish> conn(PQconnectdb(target.conninfo.c_str()));
    PQsetNoticeProcessor(conn.get(), quiet, nullptr);

    ScratchDir dir;
    const std::string page = dir.file("tempDURVdata.txt");
    std::ofstream(page, std::ios::binary) << dischargePage();
    bool flag = false;
    DataLines lines;
    SortData(page, flag, lines, nullptr);

    double populateSeconds = 0, copySeconds = 0;
    int run = 0;
    for (auto _ : state) {
        ++run;
        state.PauseTiming();
        const std::string table = "Daily" + std::to_string(run);
        auto made = MakeTSTable(table, "/bench/stand-in", "database");
        state.ResumeTiming();

        const auto populateStart = Clock::now();
        PopulateDURVSFTable(made, 101, 1, 1, 2, 3, 4, lines, flag, nullptr);
        populateSeconds += std::chrono::duration<double>(Clock::now() - populateStart).count();
        if (!made || flag || !toolkit.transcript().empty()) state.SkipWithError("the population failed");
        made.reset();

        state.PauseTiming();
        copySeconds += bareCopy(conn.get(), "bare" + std::to_string(run), lines);
        commandOk(conn.get(), "DROP TABLE \"" + table + "\", bare" + std::to_string(run));
        state.ResumeTiming();
    }
    const double work = static_cast<double>(kDays) * run;
    state.counters["populate_rows_per_s"] = work / populateSeconds;
    state.counters["bare_copy_rows_per_s"] = work / copySeconds;
    state.counters["populate_to_bare_copy"] = copySeconds / populateSeconds;  // target: at least 0.5
}

BENCHMARK(BM_TimeSeries)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PopulatePostgres)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace durv
