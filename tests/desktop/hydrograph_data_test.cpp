// The hydrograph's data: series read from a real time series table in a personal
// geodatabase, the legend texts, and how the window draws a gage's days.
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QListWidget>
#include <QTest>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "command/run_record.h"
#include "desktop/hydrograph_data.h"
#include "gis/instant.h"
#include "desktop/hydrograph_window.h"
#include "desktop_fixture.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/gdal/install.h"
#include "platform/gdal/map_model.h"
#include "runstate/modGlobals.h"
#include "services/services_scope.h"
#include "support/temp_dir.h"

namespace durv::desktop {
namespace {

Field field(const char* name, FieldType type) {
    Field f;
    f.name = name;
    f.type = type;
    return f;
}

Fields timeSeriesFields() {
    return Fields({field("OBJECTID", FieldType::OID), field("FeatureID", FieldType::Integer),
                   field("TSTypeID", FieldType::Integer), field("TSDateTime", FieldType::Date),
                   field("TSValue", FieldType::Double)});
}

void addRow(ITable& table, const Value& id, const Value& day, const Value& value) {
    auto row = table.createRow();
    row->setValue(1, id);
    row->setValue(2, std::int32_t{1});
    row->setValue(3, day);
    row->setValue(4, value);
    row->store();
}

class HydrographData : public ::testing::Test {
protected:
    void SetUp() override {
        platform::gdal::installGdalHost();
        workspace = platform::geopackage::GeodatabaseFactory().create(dir.path().string(), "flows");
    }
    ServicesScope services;
    test::TempDir dir;
    std::shared_ptr<IWorkspace> workspace;
};

TEST_F(HydrographData, OneSeriesPerFeatureIdInDateOrderWithoutEmptyDays) {
    auto table = workspace->createTable("Flow", timeSeriesFields());
    addRow(*table, std::int32_t{2002}, Date{1999, 1, 3}, 30.5);
    addRow(*table, std::int32_t{2001}, Date{1999, 1, 2}, 120.0);
    addRow(*table, std::int32_t{2002}, Date{1999, 1, 1}, 10.0);
    addRow(*table, std::int32_t{2002}, Date{1999, 1, 2}, Null{});  // an ice day: no value
    addRow(*table, std::int32_t{2001}, Date{1999, 1, 1}, 100.0);
    addRow(*table, Null{}, Date{1999, 1, 1}, 5.0);
    table->flush();

    ASSERT_TRUE(isTimeSeriesTable(*table));
    const auto series = readHydrographs(*table);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].featureId, 2001);
    ASSERT_EQ(series[0].points.size(), 2u);
    EXPECT_EQ(series[0].points[0].day, (Date{1999, 1, 1}));
    EXPECT_DOUBLE_EQ(series[0].points[0].value, 100.0);
    EXPECT_DOUBLE_EQ(series[0].points[1].value, 120.0);
    EXPECT_EQ(series[1].featureId, 2002);
    ASSERT_EQ(series[1].points.size(), 2u);
    EXPECT_EQ(series[1].points[0].day, (Date{1999, 1, 1}));
    EXPECT_EQ(series[1].points[1].day, (Date{1999, 1, 3}));
    EXPECT_DOUBLE_EQ(series[1].points[1].value, 30.5);
}

// A table of instants: its readings keep their time of day, in time order, and a week of
// 15-minute readings is drawn whole, while a year of them is thinned to each pixel column's
// lowest and highest reading.
TEST_F(HydrographData, ReadingsOfATableOfInstantsKeepTheirTimeOfDay) {
    Fields fields = timeSeriesFields();
    std::vector<Field> all = fields.all();
    all[3].withTime = true;
    auto table = workspace->createTable("Flow15", Fields(all));
    const std::int64_t start = epochSeconds(DateTime{Date{2024, 1, 1}, 0, 0, 0});
    constexpr int kYear = 366 * 96;
    for (int i = kYear - 1; i >= 0; --i)  // out of order on purpose
        addRow(*table, std::int32_t{2001}, fromEpochSeconds(start + i * 900LL), 100.0 + (i % 96));
    table->flush();
    const auto series = readHydrographs(*table);
    ASSERT_EQ(series.size(), 1u);
    const auto& points = series[0].points;
    ASSERT_EQ(points.size(), static_cast<std::size_t>(kYear));
    EXPECT_EQ(points[1].day, (Date{2024, 1, 1}));
    EXPECT_EQ(points[1].second, 900);
    EXPECT_EQ(points[96].day, (Date{2024, 1, 2}));
    EXPECT_EQ(points[96].second, 0);
    EXPECT_NEAR(epochTime(points[97]) - epochTime(points[96]), 900.0 / 86400, 1e-9);
    EXPECT_EQ(readHydrographsByCursor(*table).at(0).points.at(5).second, 5 * 900);

    const double first = epochTime(points.front());
    const auto week = drawnRuns(points, first, first + 7 - 1.0 / 96, 800, false);
    ASSERT_EQ(week.size(), 1u);
    EXPECT_GE(week[0].size(), 7u * 96);  // every reading, with the ones just beyond the edges
    const auto year = drawnRuns(points, first, epochTime(points.back()), 400, false);
    ASSERT_EQ(year.size(), 1u);
    EXPECT_LE(year[0].size(), 2u * 400 + 3);
    EXPECT_GE(year[0].size(), 400u);
}

// Rows written by another program, stored as SQLite lets any program store them: a feature ID
// as text or real, a date with a time of day, a whole-number or text value. The file is read
// directly, and gives what the table's cursor gives.
TEST_F(HydrographData, RowsStoredByAnotherProgramReadAsTheTablesCursorReadsThem) {
    auto table = workspace->createTable("Flow", timeSeriesFields());
    addRow(*table, std::int32_t{2001}, Date{1999, 1, 1}, 10.5);
    table->flush();
    const auto file = (dir.path() / "flows.mdb").string();
    test::sqlite3(file, "INSERT INTO Flow (FeatureID, TSTypeID, TSDateTime, TSValue) VALUES "
                        "(2001, 1, '1999-01-03', 12), ('2001', 1, '1999-01-02', 11.25), (2002.0, 1, '1999-01-01 12:00:00', 7), "
                        "(2002, 1, '1999-01-02', 'n/a'), (2002, 1, NULL, 8), (NULL, 1, '1999-01-03', 9), "
                        "(2003, 1, 'tomorrow', 1), (2001, 1, '1998-12-31', 9.75);");
    const auto direct = readHydrographs(*table);
    const auto byCursor = readHydrographsByCursor(*table);
    ASSERT_EQ(direct.size(), 2u);
    ASSERT_EQ(byCursor.size(), direct.size());
    for (std::size_t i = 0; i < direct.size(); ++i) {
        EXPECT_EQ(direct[i].featureId, byCursor[i].featureId);
        ASSERT_EQ(direct[i].points.size(), byCursor[i].points.size()) << direct[i].featureId;
        for (std::size_t j = 0; j < direct[i].points.size(); ++j) {
            EXPECT_EQ(direct[i].points[j].day, byCursor[i].points[j].day);
            EXPECT_EQ(direct[i].points[j].value, byCursor[i].points[j].value);
        }
    }
    ASSERT_EQ(direct[0].points.size(), 4u);  // 2001: by date, the text ID's row among them
    EXPECT_EQ(direct[0].points[0].day, (Date{1998, 12, 31}));
    EXPECT_EQ(direct[0].points[2].value, 11.25);
    EXPECT_EQ(direct[0].points[3].value, 12.0);
    ASSERT_EQ(direct[1].points.size(), 1u);  // 2002: the day with a time; no text value or missing date
    EXPECT_EQ(direct[1].points[0].day, (Date{1999, 1, 1}));
    EXPECT_EQ(direct[1].points[0].value, 7.0);
}

// A table long enough to be read in parts by several threads: the gages' rows interleaved
// across the parts, their days in falling order and some days twice. The series are those
// the table's cursor gives, row for row.
TEST_F(HydrographData, ALongTableReadInPartsGivesWhatTheCursorGives) {
    auto table = workspace->createTable("Flow", timeSeriesFields());
    table->flush();
    const auto file = (dir.path() / "flows.mdb").string();
    test::sqlite3(file, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 420000) "
                        "INSERT INTO Flow (FeatureID, TSTypeID, TSDateTime, TSValue) "
                        "SELECT 3000 + i % 7, 1, date('2400-01-01', '-' || (i / 9) || ' days'), i FROM n;");
    const auto direct = readHydrographs(*table);
    const auto byCursor = readHydrographsByCursor(*table);
    ASSERT_EQ(direct.size(), 7u);
    ASSERT_EQ(byCursor.size(), direct.size());
    std::size_t rows = 0;
    for (std::size_t i = 0; i < direct.size(); ++i) {
        EXPECT_EQ(direct[i].featureId, byCursor[i].featureId);
        ASSERT_EQ(direct[i].points.size(), byCursor[i].points.size());
        rows += direct[i].points.size();
        bool same = true;
        for (std::size_t j = 0; j < direct[i].points.size() && same; ++j)
            same = direct[i].points[j].day == byCursor[i].points[j].day &&
                   direct[i].points[j].value == byCursor[i].points[j].value;
        EXPECT_TRUE(same) << direct[i].featureId;
    }
    EXPECT_EQ(rows, 420001u);
}

TEST_F(HydrographData, ATableWithoutTheTimeSeriesFieldsIsRefused) {
    auto table = workspace->createTable(
        "Other", Fields({field("OBJECTID", FieldType::OID), field("FeatureID", FieldType::Integer),
                         field("Flow", FieldType::Double)}));
    EXPECT_FALSE(isTimeSeriesTable(*table));
    EXPECT_THROW(readHydrographs(*table), HostError);
}

// A table written through the field dialog with names of its own: the roles are found as the
// dialog preselects them (a long integer, a date, a double; preferred names first).
TEST_F(HydrographData, ATableWithFieldsOfItsOwnPlotsThroughTheFieldDialogsRoles) {
    auto table = workspace->createTable(
        "Flows", Fields({field("OBJECTID", FieldType::OID), field("GageKey", FieldType::Integer),
                         field("Kind", FieldType::Integer), field("Day", FieldType::Date), field("Cfs", FieldType::Double)}));
    addRow(*table, std::int32_t{2001}, Date{1999, 1, 2}, 150.0);
    addRow(*table, std::int32_t{2001}, Date{1999, 1, 1}, 140.0);
    addRow(*table, std::int32_t{2002}, Date{1999, 1, 1}, 90.0);
    EXPECT_TRUE(isTimeSeriesTable(*table));
    const auto roles = timeSeriesRoles(table->fields());
    ASSERT_TRUE(roles);
    EXPECT_EQ(roles->featureId, 1);
    EXPECT_EQ(roles->date, 3);
    EXPECT_EQ(roles->value, 4);
    const auto series = readHydrographs(*table);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].featureId, 2001);
    ASSERT_EQ(series[0].points.size(), 2u);
    EXPECT_EQ(series[0].points[0].value, 140.0);  // by date
    // A preferred name wins over field order.
    auto named = workspace->createTable(
        "Named", Fields({field("OBJECTID", FieldType::OID), field("Other", FieldType::Double),
                         field("Station", FieldType::Integer), field("TimeStamp", FieldType::Date),
                         field("Value", FieldType::Double)}));
    EXPECT_EQ(timeSeriesRoles(named->fields())->value, 4);
}

TEST_F(HydrographData, TheAxisNamesTheSeriesTheTableRecords) {
    auto table = workspace->createTable("Heights", timeSeriesFields());
    EXPECT_EQ(recordedKind(*table), SeriesChoice{});  // no record: the words of discharge, as always

    RunRecord run;
    run.table = "Heights";
    run.periodBegin = "2000-01-01";
    run.periodEnd = "2000-12-31";
    run.parameterCode = "00065";
    run.statisticCode = "00003";
    appendRunRecord(*workspace, run);
    const SeriesChoice kind = recordedKind(*table);
    EXPECT_EQ(kind, seriesFor("gage-height", "mean"));
    HydrographWindow window("Heights", {GageSeries{2001, {{Date{2000, 1, 1}, 3.5}}}}, {}, kind);
    const auto axes = window.chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    EXPECT_EQ(axes.front()->titleText(), "Gage Height (ft)");
    EXPECT_THAT(window.tooltipText(0, QPointF(static_cast<double>(QDateTime(QDate(2000, 1, 1), QTime(12, 0)).toMSecsSinceEpoch()), 3.5))
                    .toStdString(),
                ::testing::HasSubstr(": 3.5 ft"));

    // A table that holds two series: no one series' words.
    run.parameterCode = "00060";
    appendRunRecord(*workspace, run);
    EXPECT_EQ(recordedKind(*table), SeriesChoice{});
}

TEST(HydrographLegend, NamesTheGageWhenTheLayerGivesAName) {
    const std::map<std::int32_t, std::string> names = {{2001, "Potomac River at Point of Rocks MD"}};
    EXPECT_EQ(legendLabel(2001, names), "2001 Potomac River at Point of Rocks MD");
    EXPECT_EQ(legendLabel(2002, names), "FeatureID 2002");
}

TEST(HydrographWindow, TheLineBreaksOverDaysWithoutAValueAndHidesAsOne) {
    GageSeries gage;
    gage.featureId = 2001;
    // Days 1, 2, 4, 5 and 7 of January: the 3rd and the 6th have no value.
    for (int day : {1, 2, 4, 5, 7}) gage.points.push_back({Date{1999, 1, day}, 100.0 + day});
    HydrographWindow window("Flow", {gage}, {{2001, "Potomac River"}});
    auto lines = window.chart()->series();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(static_cast<QLineSeries*>(lines[0])->count(), 2);
    EXPECT_EQ(static_cast<QLineSeries*>(lines[1])->count(), 2);
    EXPECT_EQ(static_cast<QLineSeries*>(lines[2])->count(), 1);
    EXPECT_EQ(window.legendLabels(), QStringList{"2001 Potomac River"});
    EXPECT_EQ(window.gageList()->item(0)->toolTip(), "2001 Potomac River");  // whole where the list cuts it

    window.setGageShown(2001, false);
    for (auto* line : window.chart()->series()) EXPECT_FALSE(line->isVisible());
    window.setLogScale(true);  // a fresh chart keeps the gage hidden
    for (auto* line : window.chart()->series()) EXPECT_FALSE(line->isVisible());
    ASSERT_EQ(window.gageList()->count(), 1);
    EXPECT_EQ(window.gageList()->item(0)->checkState(), Qt::Unchecked);
    window.gageList()->item(0)->setCheckState(Qt::Checked);  // the user ticks it again
    for (auto* line : window.chart()->series()) EXPECT_TRUE(line->isVisible());
}

// Thinned to pixel columns, a century of days keeps its peaks, lows, first and last day;
// gaps and (on a log axis) zero flows break the line.
TEST(HydrographRuns, ALongRecordIsThinnedToEachColumnsLowAndHighAndBreaksAtGaps) {
    std::vector<SeriesPoint> points;
    for (int i = 0; i < 36500; ++i) {
        const QDate q = QDate(1920, 1, 1).addDays(i);
        points.push_back({Date{q.year(), q.month(), q.day()}, 100.0 + (i % 50)});
    }
    points[20000].value = 90000;  // a flood
    points[30000].value = 0.5;    // a drought
    const double from = epochDays(points.front().day), to = epochDays(points.back().day);
    auto runs = drawnRuns(points, from, to, 500, false);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_LE(runs[0].size(), 4u * 500);
    EXPECT_EQ(runs[0].front().first, from);
    EXPECT_EQ(runs[0].back().first, to);
    auto values = [&](const std::vector<std::pair<double, double>>& run) {
        std::vector<double> v;
        for (const auto& p : run) v.push_back(p.second);
        return v;
    };
    EXPECT_THAT(values(runs[0]), ::testing::Contains(90000.0));
    EXPECT_THAT(values(runs[0]), ::testing::Contains(0.5));
    EXPECT_TRUE(std::is_sorted(runs[0].begin(), runs[0].end()));

    // Zoomed into a month: every day, unthinned.
    runs = drawnRuns(points, from + 100, from + 130, 500, false);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_GE(runs[0].size(), 31u);

    // A missing day and a zero flow on a log axis break the line.
    points.erase(points.begin() + 10);
    points[20].value = 0;
    runs = drawnRuns(points, from, from + 40, 500, true);
    EXPECT_EQ(runs.size(), 3u);
}

// A century of days on a shown window: the lines are thinned for the plot's width once it is
// laid out (about two points a pixel column), the flood stays drawn, and a line that is a band
// of columns is drawn solid, taking its gage's dash style again when zoomed in.
TEST(HydrographWindow, ACenturyIsDrawnPerPixelColumnOfThePlotAndInItsStyleWhenZoomedIn) {
    std::vector<GageSeries> gages(11);
    for (std::size_t g = 0; g < gages.size(); ++g) {
        gages[g].featureId = 1000 + static_cast<std::int32_t>(g);
        for (int i = 0; i < 36525; ++i) {
            const QDate q = QDate(1925, 1, 1).addDays(i);
            gages[g].points.push_back({Date{q.year(), q.month(), q.day()}, 100.0 + (i * 7919 % 1009) / 10.0});
        }
    }
    gages[10].points[20000].value = 90000;  // a flood
    HydrographWindow window("Flows", gages, {});
    window.resize(1100, 560);
    window.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    auto lineOf = [&](int gage) {
        QLineSeries* found = nullptr;
        for (auto* line : window.chart()->series())
            if (line->name() == QString("FeatureID %1").arg(1000 + gage)) found = static_cast<QLineSeries*>(line);
        return found;
    };
    const double width = window.chart()->plotArea().width();
    ASSERT_GT(width, 300);
    QLineSeries* line = lineOf(10);
    ASSERT_NE(line, nullptr);
    EXPECT_GE(line->count(), width);
    EXPECT_LE(line->count(), 2 * width + 40);
    double highest = 0;
    for (const QPointF& p : line->points()) highest = std::max(highest, p.y());
    EXPECT_EQ(highest, 90000.0);
    EXPECT_EQ(line->pen().style(), Qt::SolidLine);
    window.grab().save(QString::fromStdString((test::artifactsDir() / "desktop" / "hydrograph_century.png").string()));
    const double first = epochDays(Date{1980, 1, 1});
    window.showPeriod(first, first + 300);
    EXPECT_EQ(lineOf(10)->pen().style(), Qt::DashLine);  // the eleventh gage: the second style
    EXPECT_EQ(lineOf(0)->pen().style(), Qt::SolidLine);
    EXPECT_EQ(lineOf(10)->count(), 303);  // every day, and one either side
}

TEST(HydrographWindow, ManyGagesGetLinesOfTheirOwnAndTheDischargeAxisFollowsTheShownPeriod) {
    std::vector<GageSeries> gages;
    for (int g = 0; g < 45; ++g) {
        GageSeries s;
        s.featureId = 1000 + g;
        for (int i = 0; i < 730; ++i) {
            const QDate q = QDate(2000, 1, 1).addDays(i);
            // The first year is low, the second high.
            s.points.push_back({Date{q.year(), q.month(), q.day()}, (i < 365 ? 10.0 : 1000.0) + g});
        }
        gages.push_back(std::move(s));
    }
    HydrographWindow window("Flows", gages, {});
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.gageList()->count(), 45);
    std::set<std::pair<QRgb, int>> pens;
    for (auto* line : window.chart()->series()) {
        const QPen pen = static_cast<QLineSeries*>(line)->pen();
        pens.insert({pen.color().rgb(), static_cast<int>(pen.style())});
    }
    EXPECT_EQ(pens.size(), 40u);  // ten colours in four styles, then round again
    // Both axes are there, the time axis with its labels.
    ASSERT_EQ(window.chart()->axes(Qt::Horizontal).size(), 1);
    auto* time = window.chart()->axes(Qt::Horizontal).front();
    EXPECT_TRUE(time->isVisible());
    EXPECT_TRUE(time->labelsVisible());
    for (auto* line : window.chart()->series()) EXPECT_EQ(line->attachedAxes().size(), 2) << "line";


    const auto whole = window.dischargeRange();
    EXPECT_GE(whole.second, 1044.0);
    // The first year alone: the axis comes down to its low flows.
    const double first = epochDays(Date{2000, 1, 1});
    window.showPeriod(first, first + 300);
    EXPECT_LE(window.dischargeRange().second, 100.0);
    EXPECT_EQ(window.shownPeriod(), std::make_pair(first, first + 300));
    // Zooming out stops at the record; Reset Zoom shows it all.
    window.showPeriod(first - 5000, first + 300);
    EXPECT_EQ(window.shownPeriod().first, first);
    window.resetZoom();
    EXPECT_EQ(window.shownPeriod(), std::make_pair(first, first + 729));
    EXPECT_EQ(window.dischargeRange(), whole);
    window.setGageShown(1001, false);
    window.showPeriod(first + 200, first + 500);
    window.grab().save(QString::fromStdString((test::artifactsDir() / "desktop" / "hydrograph_45_gages.png").string()));

    // The tooltip names the gage, the day and its value.
    const QString tip = window.tooltipText(2, QPointF((first + 400) * 86400000.0 + 1000, 0));
    EXPECT_EQ(tip, "FeatureID 1002\n2001-02-04: 1002 cfs");
}

// The window's CSV export as text; "(not written)" when it was not.
QString exportedCsv(HydrographWindow& window, const std::string& path) {
    if (!window.exportCsv(QString::fromStdString(path))) return "(not written)";
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("(not readable)");
}

TEST(HydrographWindow, ExportsTheChartAndTheShownValues) {
    test::TempDir dir;
    GageSeries gage;
    gage.featureId = 2001;
    for (int day : {1, 2, 3}) gage.points.push_back({Date{1999, 1, day}, 100.5 + day});
    HydrographWindow window("Flow", {gage}, {{2001, "Potomac River, \"Little Falls\""}});
    window.show();
    QApplication::processEvents();
    const auto png = dir.file("h.png"), svg = dir.file("h.svg"), csv = dir.file("h.csv");
    ASSERT_TRUE(window.exportImage(QString::fromStdString(png)));
    const QImage picture(QString::fromStdString(png));
    EXPECT_FALSE(picture.isNull());
    // The picture names its gages in a legend at the right of the chart, in their lines' colour.
    EXPECT_GT(picture.width(), window.chart()->scene()->views().front()->width());
    const QColor lineColour = static_cast<QLineSeries*>(window.chart()->series().front())->pen().color();
    bool swatch = false;
    for (int x = window.chart()->scene()->views().front()->width(); x < picture.width() && !swatch; ++x)
        for (int y = 0; y < 60 && !swatch; ++y) swatch = QColor(picture.pixel(x, y)) == lineColour;
    EXPECT_TRUE(swatch);
    ASSERT_TRUE(window.exportImage(QString::fromStdString(svg)));
    QFile svgFile(QString::fromStdString(svg));
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svgFile.readAll().contains("<svg"));
    EXPECT_EQ(exportedCsv(window, csv),
              "FeatureID,Gage,Date,Discharge_cfs\n"
              "2001,\"2001 Potomac River, \"\"Little Falls\"\"\",1999-01-01,101.5\n"
              "2001,\"2001 Potomac River, \"\"Little Falls\"\"\",1999-01-02,102.5\n"
              "2001,\"2001 Potomac River, \"\"Little Falls\"\"\",1999-01-03,103.5\n");
    EXPECT_FALSE(window.exportCsv(QString::fromStdString(dir.file("no-such-folder/h.csv"))));
}

// Readings of a table of instants: the CSV gives each one's time in UTC (ISO 8601, as the
// table stores it) and the tooltip the time of the reading nearest the pointer.
TEST(HydrographWindow, ReadingsOfInstantsCarryTheirTimeOfDayIntoTheCsvAndTheTooltip) {
    test::TempDir dir;
    GageSeries gage;
    gage.featureId = 2001;
    for (int quarter : {0, 1, 2, 3}) gage.points.push_back({Date{2024, 1, 9}, 10.0 + quarter, 22 * 3600 + quarter * 900});
    gage.points.push_back({Date{2024, 1, 10}, 20.0, 0});
    gage.points.push_back({Date{2024, 1, 10}, 21.0, 900});
    HydrographWindow window("Flow15", {gage}, {});
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.chart()->title(), "Instantaneous discharge, Flow15");  // not "Daily"
    const auto csv = dir.file("h.csv");
    EXPECT_EQ(exportedCsv(window, csv),
              "FeatureID,Gage,Time,Discharge_cfs\n"
              "2001,\"FeatureID 2001\",2024-01-09T22:00:00Z,10\n"
              "2001,\"FeatureID 2001\",2024-01-09T22:15:00Z,11\n"
              "2001,\"FeatureID 2001\",2024-01-09T22:30:00Z,12\n"
              "2001,\"FeatureID 2001\",2024-01-09T22:45:00Z,13\n"
              "2001,\"FeatureID 2001\",2024-01-10T00:00:00Z,20\n"
              "2001,\"FeatureID 2001\",2024-01-10T00:15:00Z,21\n");
    // The pointer at 22:20 and at 23:55: the readings of 22:15 and of midnight.
    const auto at = [](int day, int hour, int minute) {
        return QPointF(static_cast<double>(QDateTime(QDate(2024, 1, day), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch()), 0);
    };
    EXPECT_EQ(window.tooltipText(0, at(9, 22, 20)), "FeatureID 2001\n2024-01-09 22:15:00 UTC: 11 cfs");
    EXPECT_EQ(window.tooltipText(0, at(9, 23, 55)), "FeatureID 2001\n2024-01-10 00:00:00 UTC: 20 cfs");

    // Zoomed into 22:10 to 22:40: the CSV holds the readings of 22:15 and 22:30 alone.
    const double day = epochDays(Date{2024, 1, 9});
    window.showPeriod(day + (22 * 60 + 10) / 1440.0, day + (22 * 60 + 40) / 1440.0);
    EXPECT_EQ(exportedCsv(window, csv),
              "FeatureID,Gage,Time,Discharge_cfs\n"
              "2001,\"FeatureID 2001\",2024-01-09T22:15:00Z,11\n"
              "2001,\"FeatureID 2001\",2024-01-09T22:30:00Z,12\n");
}

TEST(HydrographWindow, ATableWithoutValuesSaysSo) {
    GageSeries empty;
    empty.featureId = 2001;
    HydrographWindow window("Flow", {empty}, {});
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.emptyNote()->isVisible());
    EXPECT_EQ(window.emptyNote()->text(), "The table Flow has no discharge values to draw.");
    EXPECT_FALSE(window.gageList()->isVisible());
}

// The sample's map: Gages (points with HydroID, GageID and Name), Rivers and Basin, whose
// Name fields must not be taken for gage names.
class GageNames : public ::testing::Test {
protected:
    void SetUp() override {
        platform::gdal::installGdalHost();
        const auto gpkg = (test::sourceDir() / "sample" / "gages.gpkg").string();
        for (const char* layer : {"Rivers", "Gages", "Basin"})
            map.addLayer(std::make_shared<platform::gdal::FeatureLayer>(layer, gpkg, layer));
        savedLayers = g_strLayers, savedFields = g_strGageFields;
    }
    void TearDown() override { g_strLayers = savedLayers, g_strGageFields = savedFields; }
    ServicesScope services;
    test::TempDir dir;
    platform::gdal::Map map;
    std::vector<std::string> savedLayers, savedFields;
};

TEST_F(GageNames, ComeFromThePointLayersHydroIdAndNameFields) {
    g_strLayers.clear();
    const auto names = gageNames(map);
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names.at(2001), "Potomac River near Washington DC Little Falls");
    EXPECT_EQ(names.at(2012), "Seneca Creek at Dawsonville MD");
}

TEST_F(GageNames, FollowTheFeatureIdFieldOfTheLastRetrieval) {
    // A run that took the site numbers as feature IDs: the names are keyed by them.
    g_strLayers = {"Gages"};
    g_strGageFields = {"GageID", "GageID"};
    const auto names = gageNames(map);
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names.at(1646500), "Potomac River near Washington DC Little Falls");
    EXPECT_EQ(names.count(2001), 0u);
}

TEST_F(GageNames, ALayerWhoseSourceIsMissingIsPassedOver) {
    map.insertLayer(0, std::make_shared<platform::gdal::FeatureLayer>("Gages", (dir.path() / "gone.gpkg").string(), "Gages"));
    g_strLayers = {"Gages"};
    g_strGageFields = {"GageID", "HydroID"};
    const auto names = gageNames(map);
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names.at(2002), "Potomac River at Point of Rocks MD");
}

TEST_F(GageNames, AMapWithoutAGageLayerGivesNone) {
    platform::gdal::Map empty;
    EXPECT_TRUE(gageNames(empty).empty());
}

}  // namespace
}  // namespace durv::desktop

namespace durv::test {
namespace {

// Check All and Check None turn every gage's line at once; Space on a selection of several
// turns all of them, as the current one goes.
TEST(HydrographWindow, TheGageListChecksAllNoneAndTheSelectionAtOnce) {
    std::vector<desktop::GageSeries> gages(5);
    for (std::size_t g = 0; g < gages.size(); ++g) {
        gages[g].featureId = 2000 + static_cast<std::int32_t>(g);
        gages[g].points = {{Date{2000, 1, 1}, 10.0 + static_cast<double>(g)}, {Date{2000, 1, 2}, 12.0}};
    }
    desktop::HydrographWindow window("Flows", gages, {});
    window.show();
    QApplication::processEvents();
    auto* list = window.gageList();
    auto checked = [&] {
        int n = 0;
        for (int i = 0; i < list->count(); ++i) n += list->item(i)->checkState() == Qt::Checked;
        return n;
    };
    auto linesShown = [&] {
        int n = 0;
        for (auto* line : window.chart()->series()) n += line->isVisible() && line->name().startsWith("FeatureID");
        return n;
    };
    ASSERT_EQ(checked(), 5);
    const int allLines = linesShown();
    window.setAllGagesShown(false);
    EXPECT_EQ(checked(), 0);
    EXPECT_LT(linesShown(), allLines);
    window.setAllGagesShown(true);
    EXPECT_EQ(checked(), 5);
    EXPECT_EQ(linesShown(), allLines);

    // Ctrl+A, Space: every gage turns, not only the current one.
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(list->selectedItems().size(), 5);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(checked(), 0);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(checked(), 5);
    // Two of them unchecked from the selection.
    list->clearSelection();
    list->item(1)->setSelected(true);
    list->item(3)->setSelected(true);
    window.setSelectedGagesShown(false);
    EXPECT_EQ(checked(), 3);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(3)->checkState(), Qt::Unchecked);
}

}  // namespace
}  // namespace durv::test
