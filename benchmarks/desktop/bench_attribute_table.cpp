// The attribute table's model on a time series table of 2 million rows (a personal
// geodatabase filled with one bare SQLite insert): the time until the first screen of rows
// can be shown, until every row's key is read, and until a sort by value is shown, with the
// memory that the model adds (heap in use, SQLite's page caches included); the baseline is the same table read whole
// into memory, as the attribute table did before.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <memory>

#include "desktop/keyed_rows_model.h"
#include "desktop/table_model.h"
#include "bench/scratch.h"
#include "gis/host.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/gdal/install.h"

namespace {

using namespace durv;

constexpr int kRows = 2'000'000;
constexpr int kScreenRows = 40;



// The geodatabase, made once: 200 gages, 10,000 days each.
const std::string& tablePath() {
    static bench::ScratchFolder folder("table");
    static const std::string path = [] {
        platform::gdal::installGdalHost();
        auto ws = platform::geopackage::GeodatabaseFactory().create(folder.path.string(), "Big");
        ws->createTable("TS", bench::timeSeriesFields());
        ws.reset();
        const std::string file = (folder.path / "Big.mdb").string();
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // A bulk fill in one statement: 200 gages of 10,000 days.
        const std::string fill =
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows - 1) +
            ") INSERT INTO TS (FeatureID, TSTypeID, TSDateTime, TSValue) "
            "SELECT 1600000 + i / 10000, 1, date('1950-01-01', '+' || (i % 10000) || ' days'), "
            "(i * 7919 % 100003) / 10.0 FROM n";
        char* error = nullptr;
        if (sqlite3_exec(db, fill.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "fill: %s\n", error ? error : "?");
            sqlite3_free(error);
        }
        sqlite3_close(db);
        return file;
    }();
    return path;
}

// The heap in use (what the model holds, freed memory kept by the allocator left out), plus
// SQLite's own page cache.
double heapMegabytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1 << 20);
}

void showScreen(QAbstractItemModel& model) {
    for (int r = 0; r < kScreenRows && r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c) benchmark::DoNotOptimize(model.index(r, c).data());
}

template <class Condition>
void runEventsUntil(Condition done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Time to the first screen of rows, read on demand.
void BM_FirstRowsOnDemand(benchmark::State& state) {
    auto table = platform::geopackage::openGeodatabase(tablePath())->openTable("TS");
    for (auto _ : state) {
        desktop::KeyedRowsModel model(table->keyedRows());
        runEventsUntil([&] { return model.rowCount() > 0; });
        showScreen(model);
    }
}

// Until every key is read, with the memory it takes.
void BM_AllKeysOnDemand(benchmark::State& state) {
    auto table = platform::geopackage::openGeodatabase(tablePath())->openTable("TS");
    double added = 0;
    for (auto _ : state) {
        const double before = heapMegabytes();
        desktop::KeyedRowsModel model(table->keyedRows());
        runEventsUntil([&] { return model.complete(); });
        showScreen(model);
        added = heapMegabytes() - before;
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["MB_added"] = added;
}

// A sort by value in the database, until the new order is shown.
void BM_SortByValueOnDemand(benchmark::State& state) {
    auto table = platform::geopackage::openGeodatabase(tablePath())->openTable("TS");
    desktop::KeyedRowsModel model(table->keyedRows());
    runEventsUntil([&] { return model.complete(); });
    bool descending = false;
    for (auto _ : state) {
        model.sort(4, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        descending = !descending;
        runEventsUntil([&] { return model.complete(); });
        showScreen(model);
    }
}

// The baseline: the table read whole into memory before the first row shows.
void BM_FirstRowsWholeTable(benchmark::State& state) {
    const std::string& file = tablePath();
    auto ws = platform::geopackage::openGeodatabase(file);
    auto table = ws->openTable("TS");
    double added = 0;
    for (auto _ : state) {
        const double before = heapMegabytes();
        desktop::TableModel model(*table);
        showScreen(model);
        added = heapMegabytes() - before;
    }
    state.counters["MB_added"] = added;
}

BENCHMARK(BM_FirstRowsOnDemand)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AllKeysOnDemand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortByValueOnDemand)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_FirstRowsWholeTable)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
