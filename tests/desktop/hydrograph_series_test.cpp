// The hydrograph of a table that holds two series (discharge and gage height of the same
// gages, told apart by TSTypeID, each named by its runs in DURV_Runs): one series drawn at a
// time, chosen above the gage list, with the axis, title, tooltips and CSV of the one chosen.
// The tables are a fixture, and the ones two runs of `durv run` with different parameters
// write into a geodatabase and into a PostgreSQL database.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>

#include <gmock/gmock.h>

#include <unistd.h>

#include <fstream>

#include "command/run_record.h"
#include "desktop/hydrograph_data.h"
#include "desktop/hydrograph_window.h"
#include "gis/keyed_rows.h"
#include "gis/series_readings.h"
#include "desktop_fixture.h"
#include "platform/gdal/ogr_table.h"
#include "platform/geopackage/geodatabase.h"
#include "support/child_process.h"
#include "support/fields.h"
#include "support/foreign_geopackage.h"
#include "support/pg_server.h"
#include "support/test_service.h"

namespace durv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

Fields timeSeriesFields() {
    return Fields({{"OBJECTID", FieldType::OID, "OBJECTID", 0},
                   {"FeatureID", FieldType::Integer, {}, 0},
                   {"TSTypeID", FieldType::Integer, {}, 0},
                   {"TSDateTime", FieldType::Date, {}, 0},
                   {"TSValue", FieldType::Double, {}, 0}});
}

RunRecord runOf(const char* parameter, std::int32_t typeId) {
    RunRecord run;
    run.table = "Levels";
    run.periodBegin = "2000-01-01";
    run.periodEnd = "2000-01-10";
    run.parameterCode = parameter;
    run.statisticCode = "00003";
    run.typeId = typeId;
    run.outcome = "success";
    return run;
}

class HydrographSeriesTest : public DesktopTest {
protected:
    // Levels: discharge (type 1) of gages 2001 and 2002, gage height (type 2) of 2001 and
    // 2003, ten days each, the series' rows interleaved as update runs leave them.
    std::string geodatabaseWithTwoSeries() {
        auto workspace = platform::geopackage::GeodatabaseFactory().create(dir.path().string(), "levels");
        auto table = workspace->createTable("Levels", timeSeriesFields());
        for (int day = 1; day <= 10; ++day)
            for (auto [gage, type, value] : {std::tuple{2001, 1, 100.0}, {2001, 2, 3.0}, {2002, 1, 200.0}, {2003, 2, 5.0}}) {
                auto row = table->createRow();
                row->setValue(1, std::int32_t{gage});
                row->setValue(2, std::int32_t{type});
                row->setValue(3, Date{2000, 1, day});
                row->setValue(4, value + day / 10.0);
                row->store();
            }
        table->flush();
        appendRunRecord(*workspace, runOf("00060", 1));
        appendRunRecord(*workspace, runOf("00065", 2));
        appendRunRecord(*workspace, runOf("00060", 1));  // an update run of the discharge
        return (dir.path() / "levels.mdb").string();
    }

    desktop::EntryKey tableKey(const std::string& name) {
        for (const auto& entry : window->session().standaloneTables())
            if (entry.name() == name) return entry.key();
        return {};
    }

    // The gage list's texts ("2001 Potomac River ...": the sample's gage layer names them).
    static std::vector<std::string> gages(desktop::HydrographWindow& h) {
        std::vector<std::string> out;
        for (const QString& label : h.legendLabels()) out.push_back(label.toStdString());
        return out;
    }
    static QString axisTitle(desktop::HydrographWindow& h) { return h.chart()->axes(Qt::Vertical).front()->titleText(); }
    static QString csvOf(desktop::HydrographWindow& h, const std::string& path) {
        if (!h.exportCsv(QString::fromStdString(path))) return {};
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(HydrographSeriesTest, ATableOfTwoSeriesIsDrawnOneSeriesAtATimeChosenAboveTheGageList) {
    openSample();
    const std::string file = geodatabaseWithTwoSeries();
    ASSERT_TRUE(window->addData(QString::fromStdString(file), "Levels"));
    const auto key = tableKey("Levels");
    ASSERT_TRUE(key);

    auto* hydrograph = window->openHydrograph(key);
    ASSERT_NE(hydrograph, nullptr);
    QApplication::processEvents();
    QComboBox* choice = hydrograph->seriesChoice();
    ASSERT_TRUE(choice->isVisible());
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), "Daily Streamflow (cfs)");
    EXPECT_EQ(choice->itemText(1), "Daily Gage Height (ft)");
    // Above the gage list, as wide as it may be.
    EXPECT_LT(choice->geometry().bottom(), hydrograph->gageList()->geometry().top());

    // The first series the record names: discharge, its gages and values alone.
    EXPECT_EQ(axisTitle(*hydrograph), "Discharge (cfs)");
    EXPECT_THAT(hydrograph->chart()->title().toStdString(), HasSubstr("discharge"));
    EXPECT_THAT(gages(*hydrograph), ElementsAre(StartsWith("2001 "), StartsWith("2002 ")));
    EXPECT_GE(hydrograph->dischargeRange().second, 200.0);
    const std::string csv = dir.file("levels.csv");
    const QString discharge = csvOf(*hydrograph, csv);
    EXPECT_TRUE(discharge.startsWith("FeatureID,Gage,Date,Discharge_cfs\n")) << discharge.toStdString();
    EXPECT_EQ(discharge.count('\n'), 1 + 2 * 10);
    EXPECT_THAT(discharge.toStdString(), HasSubstr("2002,\"2002 Potomac River at Point of Rocks MD\",2000-01-01,200.1\n"));

    // Gage height, chosen from the keyboard: another table of gages, axis, title, tooltip, CSV.
    choice->setFocus();
    QTest::keyClick(choice, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(choice->currentIndex(), 1);
    EXPECT_EQ(hydrograph->kind(), seriesFor("00065", "00003"));
    EXPECT_EQ(axisTitle(*hydrograph), "Gage Height (ft)");
    EXPECT_THAT(hydrograph->chart()->title().toStdString(), HasSubstr("gage height"));
    EXPECT_THAT(gages(*hydrograph), ElementsAre(StartsWith("2001 "), StartsWith("2003 ")));
    EXPECT_LE(hydrograph->dischargeRange().second, 10.0);
    const double day = desktop::epochDays(Date{2000, 1, 2});
    EXPECT_EQ(hydrograph->tooltipText(1, QPointF((day + 0.5) * 86400000.0, 0)), "2003 Shenandoah River at Millville WV\n2000-01-02: 5.2 ft");
    const QString heights = csvOf(*hydrograph, csv);
    EXPECT_TRUE(heights.startsWith("FeatureID,Gage,Date,Gage_Height_ft\n")) << heights.toStdString();
    EXPECT_EQ(heights.count('\n'), 1 + 2 * 10);
    EXPECT_THAT(heights.toStdString(), HasSubstr(",2000-01-10,4\n2003,"));
    screenshot(*hydrograph, "hydrograph_two_series");

    // And back.
    hydrograph->showSeries(0);
    EXPECT_EQ(axisTitle(*hydrograph), "Discharge (cfs)");
    EXPECT_THAT(gages(*hydrograph), ElementsAre(StartsWith("2001 "), StartsWith("2002 ")));
}

// The series' rows as the table reads them itself and as its cursor gives them: the same.
TEST_F(HydrographSeriesTest, TheRowsOfOneSeriesAreTheSameStraightFromTheFileAndThroughTheCursor) {
    const std::string file = geodatabaseWithTwoSeries();
    auto table = platform::geopackage::openGeodatabase(file)->openTable("Levels");
    const auto series = desktop::recordedSeriesOf(*table);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].typeId, 1);
    EXPECT_EQ(series[1].typeId, 2);
    EXPECT_EQ(series[1].kind, seriesFor("gage-height", "mean"));
    for (std::int32_t type : {1, 2}) {
        const auto direct = desktop::readHydrographs(*table, type);
        const auto byCursor = desktop::readHydrographsByCursor(*table, type);
        ASSERT_EQ(direct.size(), 2u) << type;
        ASSERT_EQ(byCursor.size(), 2u) << type;
        for (std::size_t g = 0; g < 2; ++g) {
            EXPECT_EQ(direct[g].featureId, byCursor[g].featureId);
            ASSERT_EQ(direct[g].points.size(), 10u);
            ASSERT_EQ(byCursor[g].points.size(), 10u);
            for (std::size_t d = 0; d < 10; ++d) EXPECT_EQ(direct[g].points[d].value, byCursor[g].points[d].value);
        }
    }
    EXPECT_TRUE(desktop::readHydrographs(*table, 3).empty());  // a type ID of no rows
}

// A GeoPackage another tool made (ogr2ogr from a CSV), read through GDAL's table: the series
// straight from its file and its rows by key, as the geodatabase's own tables give them.
TEST_F(HydrographSeriesTest, AGeoPackageOfAnotherToolIsReadStraightFromItsFileThroughGdalsTable) {
    const auto csv = dir.path() / "flows.csv";
    {
        std::ofstream out(csv);
        out << "FeatureID,TSTypeID,TSDateTime,TSValue\n";
        for (int day = 1; day <= 28; ++day)
            out << 2001 + day % 2 << "," << 1 + day % 3 / 2 << ",2000-02-" << (day < 10 ? "0" : "") << day << "," << day * 1.5
                << "\n";
        std::ofstream(dir.path() / "flows.csvt") << "Integer,Integer,Date,Real\n";
    }
    const std::string gpkg = (dir.path() / "flows.gpkg").string();
    const auto made = runTool({"ogr2ogr", "-f", "GPKG", gpkg, csv.string(), "-nln", "Flow"});
    ASSERT_EQ(made.status, 0) << made.output;
    auto table = platform::gdal::OgrTable::open(gpkg, "Flow");
    struct Count final : ISeriesReadingSink {
        std::size_t readings = 0;
        void beginParts(std::size_t) override {}
        void take(std::size_t, std::span<const SeriesReading> r) override { readings += r.size(); }
    } count;
    ASSERT_TRUE(table->readSeries({1, 3, 4}, count));
    EXPECT_EQ(count.readings, 28u);
    for (std::optional<std::int32_t> type : {std::optional<std::int32_t>{}, std::optional<std::int32_t>{2}}) {
        const auto direct = desktop::readHydrographs(*table, type);
        const auto byCursor = desktop::readHydrographsByCursor(*table, type);
        ASSERT_EQ(direct.size(), 2u);
        ASSERT_EQ(byCursor.size(), 2u);
        for (std::size_t g = 0; g < 2; ++g) {
            ASSERT_EQ(direct[g].points.size(), byCursor[g].points.size());
            for (std::size_t d = 0; d < direct[g].points.size(); ++d) {
                EXPECT_EQ(direct[g].points[d].day, byCursor[g].points[d].day);
                EXPECT_EQ(direct[g].points[d].value, byCursor[g].points[d].value);
            }
        }
    }
    auto rows = table->keyedRows();
    ASSERT_NE(rows, nullptr);
    std::vector<std::int64_t> keys;
    auto stream = rows->keys(-1, false);
    while (stream->next(keys, 10)) {
    }
    EXPECT_EQ(keys.size(), 28u);
    EXPECT_EQ(rows->keysWhere("TSValue > 30").size(), 8u);  // days 21 to 28
    ASSERT_TRUE(rows->row(keys.front()).has_value());
}

// `durv run` of the sample's first two gages in January 1998 through the features interface,
// with the options given; its exit status and output.
ProgramResult durvRun(const TestService& service, const std::string& gdb, std::vector<std::string> more) {
    std::vector<std::string> argv = {DURV_PROGRAM, "run", "--map", (sourceDir() / "sample" / "potomac.durvmap").string(),
                                     "--gdb", gdb, "--table", "Flows", "--service", service.baseUrl(),
                                     "--interface", "features", "--select", "HydroID <= 2002",
                                     "--from", "1/1/1998", "--to", "1/20/1998"};
    argv.insert(argv.end(), more.begin(), more.end());
    return runProgram(argv);
}

// The two series the runs wrote, one after the other in the window.
void expectTheTwoSeriesOfTheRuns(desktop::HydrographWindow& hydrograph) {
    QComboBox* choice = hydrograph.seriesChoice();
    ASSERT_TRUE(choice->isVisibleTo(&hydrograph));
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), "Daily Streamflow (cfs)");
    EXPECT_EQ(choice->itemText(1), "Daily Gage Height (ft)");
    EXPECT_EQ(hydrograph.chart()->axes(Qt::Vertical).front()->titleText(), "Discharge (cfs)");
    EXPECT_EQ(hydrograph.legendLabels().size(), 2);
    const auto discharge = hydrograph.dischargeRange();
    hydrograph.showSeries(1);
    EXPECT_EQ(hydrograph.chart()->axes(Qt::Vertical).front()->titleText(), "Gage Height (ft)");
    EXPECT_EQ(hydrograph.legendLabels().size(), 2);
    EXPECT_NE(hydrograph.dischargeRange(), discharge);  // other values: the gage heights alone
}

TEST_F(HydrographSeriesTest, TheTwoSeriesOfRunsOfTwoParametersAreChosenAboveTheGageList) {
    TestService service(sourceDir() / "sample" / "service");
    // A type table as its users make it, so that each series gets its own type row and ID.
    {
        auto workspace = platform::geopackage::GeodatabaseFactory().create(dir.path().string(), "runs");
        workspace->createTable("TSType", typeTableFields());
    }
    const std::string gdb = (dir.path() / "runs.mdb").string();
    const auto first = durvRun(service, gdb, {});
    ASSERT_EQ(first.exitStatus, 0) << first.out << first.err;
    const auto second = durvRun(service, gdb, {"--parameter", "gage-height"});
    ASSERT_EQ(second.exitStatus, 0) << second.out << second.err;

    openSample();
    ASSERT_TRUE(window->addData(QString::fromStdString(gdb), "Flows"));
    auto* hydrograph = window->openHydrograph(tableKey("Flows"));
    ASSERT_NE(hydrograph, nullptr);
    expectTheTwoSeriesOfTheRuns(*hydrograph);
}

TEST_F(HydrographSeriesTest, ADatabaseTableOfTwoSeriesIsChosenAboveTheGageListToo) {
    TestService service(sourceDir() / "sample" / "service");
    const std::string database = "twoseries" + std::to_string(::getpid());
    pgServer().createDatabase(database);
    const std::string target = pgServer().connection(database);
    pgServer().sql(database, "CREATE SCHEMA hydro; CREATE TABLE hydro.\"TSType\" (\"OBJECTID\" serial PRIMARY KEY, "
                             "\"TSTypeID\" integer, \"Variable\" text, \"Units\" text, \"IsRegular\" integer, "
                             "\"TSInterval\" integer, \"DataType\" integer, \"Origin\" integer)");
    const auto first = durvRun(service, target, {"--schema", "hydro"});
    ASSERT_EQ(first.exitStatus, 0) << first.out << first.err;
    const auto second = durvRun(service, target, {"--schema", "hydro", "--parameter", "gage-height"});
    ASSERT_EQ(second.exitStatus, 0) << second.out << second.err;

    openSample();
    prompts->texts = {QString::fromStdString(target + " active_schema=hydro")};
    prompts->items = {"Flows"};  // the schema also holds the record of runs
    window->findChild<QAction*>("addDatabaseTableAction")->trigger();
    ASSERT_TRUE(prompts->notices.isEmpty()) << prompts->notices.join("\n").toStdString();
    auto* hydrograph = window->openHydrograph(tableKey("Flows"));
    ASSERT_NE(hydrograph, nullptr);
    expectTheTwoSeriesOfTheRuns(*hydrograph);
}

}  // namespace
}  // namespace durv::test
