// The personal geodatabase's speed: rows through createRow/setValue/store against a bare
// SQLite insert (one prepared statement, one transaction) into a plain table and into one of
// the geodatabase's own definition, and the cost of opening a geodatabase afresh as
// TableExists and OpenMdbTable do on every call.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "bench/scratch.h"
#include "gis/host.h"
#include "gis/modUtilsGeneral.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/gdal/install.h"

namespace {

using namespace durv;

constexpr int kRows = 36500;  // a hundred years of days



void BM_StoreRows(benchmark::State& state) {
    platform::gdal::installGdalHost();
    bench::ScratchFolder folder("geodatabase");
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = platform::geopackage::GeodatabaseFactory().create(folder.path.string(), "Store" + std::to_string(run++));
        auto table = ws->createTable("TS", bench::timeSeriesFields());
        state.ResumeTiming();
        for (int i = 0; i < kRows; ++i) {
            auto row = table->createRow();
            row->setValue(1, std::int32_t{1646500});
            row->setValue(2, std::int32_t{1});
            row->setValue(3, std::string("1990-05-17"));
            row->setValue(4, 1234.5 + i);
            row->store();
        }
        table->flush();
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows * state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// The bare insert into a table of the given definition: a plain rowid table, or the one the
// geodatabase creates (OBJECTID AUTOINCREMENT, whose sequence SQLite updates per statement).
void bareSqliteInsert(benchmark::State& state, const char* createTable) {
    bench::ScratchFolder folder("geodatabase");
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = (folder.path / ("bare" + std::to_string(run++) + ".db")).string();
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
        sqlite3_exec(raw, createTable, nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, "INSERT INTO TS (FeatureID, TSTypeID, TSDateTime, TSValue) VALUES (?, ?, ?, ?)", -1,
                           &stmt, nullptr);
        for (int i = 0; i < kRows; ++i) {
            sqlite3_bind_int(stmt, 1, 1646500);
            sqlite3_bind_int(stmt, 2, 1);
            sqlite3_bind_text(stmt, 3, "1990-05-17", 10, SQLITE_STATIC);
            sqlite3_bind_double(stmt, 4, 1234.5 + i);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows * state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_BareSqliteInsert(benchmark::State& state) {
    bareSqliteInsert(state, "CREATE TABLE TS (OBJECTID INTEGER PRIMARY KEY, FeatureID INTEGER, TSTypeID INTEGER, "
                            "TSDateTime TEXT, TSValue REAL)");
}

void BM_BareSqliteInsertGeodatabaseSchema(benchmark::State& state) {
    bareSqliteInsert(state, "CREATE TABLE TS (OBJECTID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, FeatureID MEDIUMINT, "
                            "TSTypeID MEDIUMINT, TSDateTime DATE, TSValue REAL)");
}

void BM_TableExists(benchmark::State& state) {
    platform::gdal::installGdalHost();
    bench::ScratchFolder folder("geodatabase");
    platform::geopackage::GeodatabaseFactory().create(folder.path.string(), "Gages")->createTable("TS", bench::timeSeriesFields());
    for (auto _ : state) benchmark::DoNotOptimize(TableExists(folder.path.string(), "Gages", "TS"));
}

BENCHMARK(BM_StoreRows)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareSqliteInsert)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareSqliteInsertGeodatabaseSchema)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TableExists)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
