// The hydrograph of a long study: a time series table of 200 gages × 100 years of daily
// values (7,305,000 rows in a personal geodatabase, filled with one bare SQLite insert). Load:
// the table read into series, straight from the file as the window reads it, against the
// table's row-by-row cursor (the baseline); the same for a million of its rows in a PostgreSQL
// table. Draw: the window built from the series and
// rendered offscreen to an image, for 200 gages and for one; the baseline is one gage's
// century drawn unthinned, a point a day, in the same chart.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <filesystem>
#include <memory>

#include "desktop/hydrograph_data.h"
#include "desktop/hydrograph_window.h"
#include "bench/scratch.h"
#include "gis/host.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/gdal/install.h"
#include "platform/postgres/pg_session.h"
#include "platform/postgres/pg_table.h"
#include "platform/postgres/pg_target.h"
#include "support/pg_server.h"

namespace {

using namespace durv;

constexpr int kGages = 200;
constexpr int kDays = 36525;  // 1925-01-01 to 2024-12-31
const QSize kWindowSize(1100, 560);



// The geodatabase, made once: each gage's century in date order, gage after gage, as a run
// writes them; a flow that rises and falls with the seasons, with a spike now and then.
std::shared_ptr<IWorkspace> workspace() {
    static bench::ScratchFolder folder("hydrograph");
    static std::shared_ptr<IWorkspace> ws = [] {
        platform::gdal::installGdalHost();
        platform::geopackage::GeodatabaseFactory().create(folder.path.string(), "Study")->createTable("Flow", bench::timeSeriesFields());
        const std::string file = (folder.path / "Study.mdb").string();
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        const std::string fill =
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kGages * kDays - 1) +
            ") INSERT INTO Flow (FeatureID, TSTypeID, TSDateTime, TSValue) "
            "SELECT 1000 + i / " + std::to_string(kDays) + ", 1, date('1925-01-01', '+' || (i % " +
            std::to_string(kDays) + ") || ' days'), "
            "100 + 80 * ((i % 365) < 120) + (i * 7919 % 1009) / 10.0 + 5000 * (i * 104729 % 9973 = 0) FROM n";
        char* error = nullptr;
        if (sqlite3_exec(db, fill.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "fill: %s\n", error ? error : "?");
            sqlite3_free(error);
        }
        sqlite3_close(db);
        return platform::geopackage::openGeodatabase(file);
    }();
    return ws;
}

const std::vector<desktop::GageSeries>& allSeries() {
    static const std::vector<desktop::GageSeries> series = [] {
        auto table = workspace()->openTable("Flow");
        return desktop::readHydrographs(*table);
    }();
    return series;
}

std::size_t pointCount(const std::vector<desktop::GageSeries>& series) {
    std::size_t n = 0;
    for (const auto& s : series) n += s.points.size();
    return n;
}

// The events a shown window causes (its layout, the lines drawn again for the plot's width).
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// A table loaded into series by `read`, each iteration; the rows it gave.
template <class Read>
void measureLoad(benchmark::State& state, ITable& table, Read read) {
    std::size_t points = 0;
    for (auto _ : state) {
        auto series = read(table);
        points = pointCount(series);
        benchmark::DoNotOptimize(series.data());
    }
    state.counters["rows"] = static_cast<double>(points);
}

std::vector<desktop::GageSeries> asTheWindowReads(ITable& table) { return desktop::readHydrographs(table); }
std::vector<desktop::GageSeries> byCursor(ITable& table) { return desktop::readHydrographsByCursor(table); }

// Loading as the window does: one query, three typed columns a row.
void BM_LoadFromFile(benchmark::State& state) { measureLoad(state, *workspace()->openTable("Flow"), asTheWindowReads); }

// The baseline: the same rows through the table's cursor, a row object each.
void BM_LoadByCursor(benchmark::State& state) { measureLoad(state, *workspace()->openTable("Flow"), byCursor); }

// The same study's first 1,000,000 rows (200 gages × 5,000 days) in a PostgreSQL table of a
// server of its own, made once.
constexpr int kDatabaseDays = 5000;
std::shared_ptr<ITable> databaseTable() {
    static test::PgServer server(true);
    static std::shared_ptr<ITable> table = [] {
        server.createDatabase("hydrograph");
        server.sql("hydrograph",
                   "CREATE TABLE \"Flow\" (\"OBJECTID\" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                   "\"FeatureID\" integer, \"TSTypeID\" integer, \"TSDateTime\" date, \"TSValue\" double precision); "
                   "INSERT INTO \"Flow\" (\"FeatureID\", \"TSTypeID\", \"TSDateTime\", \"TSValue\") SELECT 1000 + i / " +
                       std::to_string(kDatabaseDays) + ", 1, DATE '1925-01-01' + i % " + std::to_string(kDatabaseDays) +
                       ", 100 + (i::bigint * 7919 % 1009) / 10.0 FROM generate_series(0, " +
                       std::to_string(kGages * kDatabaseDays - 1) + ") i; ANALYZE \"Flow\"");
        const auto target = platform::postgres::parseTarget(server.connection("hydrograph"));
        return std::shared_ptr<ITable>(platform::postgres::Table::open(platform::postgres::Session::of(target), "Flow"));
    }();
    return table;
}

// Loading a database table as the window does: the table's own read of the three columns.
void BM_LoadFromDatabase(benchmark::State& state) { measureLoad(state, *databaseTable(), asTheWindowReads); }

// The baseline: the same rows through the database table's cursor.
void BM_LoadFromDatabaseByCursor(benchmark::State& state) { measureLoad(state, *databaseTable(), byCursor); }

// The window for the first `range(0)` gages, from its construction until the chart is on an
// image; the series' copy that the window takes is made outside the timing.
void BM_DrawWindow(benchmark::State& state) {
    const auto& all = allSeries();
    const auto gages = static_cast<std::size_t>(state.range(0));
    std::size_t drawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<desktop::GageSeries> series(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(gages));
        state.ResumeTiming();
        {
            desktop::HydrographWindow window("Flow", std::move(series), {});
            window.resize(kWindowSize);
            window.show();
            settle();
            QImage image = window.grab().toImage();
            benchmark::DoNotOptimize(image.bits());
            drawn = 0;
            for (auto* line : window.chart()->series()) drawn += static_cast<std::size_t>(static_cast<QLineSeries*>(line)->count());
            state.PauseTiming();
        }
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["points_drawn"] = static_cast<double>(drawn);
}

// The baseline: one gage's every day as one line in a chart of the same size.
void BM_DrawOneGageUnthinned(benchmark::State& state) {
    const auto& gage = allSeries().front();
    for (auto _ : state) {
        QChartView view;
        auto* chart = new QChart;
        view.setChart(chart);
        view.setRenderHint(QPainter::Antialiasing);
        auto* time = new QDateTimeAxis;
        auto* discharge = new QValueAxis;
        chart->addAxis(time, Qt::AlignBottom);
        chart->addAxis(discharge, Qt::AlignLeft);
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(gage.points.size()));
        double hi = 0;
        for (const auto& p : gage.points) {
            points.append(QPointF(desktop::epochDays(p.day) * 86400000.0, p.value));
            hi = std::max(hi, p.value);
        }
        auto* line = new QLineSeries;
        line->replace(points);
        chart->addSeries(line);
        line->attachAxis(time);
        line->attachAxis(discharge);
        time->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(points.front().x()), Qt::UTC),
                       QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(points.back().x()), Qt::UTC));
        discharge->setRange(0, hi);
        view.resize(kWindowSize);
        view.show();
        settle();
        QImage image = view.grab().toImage();
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["points_drawn"] = static_cast<double>(gage.points.size());
}

BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadByCursor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadFromDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadFromDatabaseByCursor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DrawWindow)->Arg(kGages)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawOneGageUnthinned)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

