// The hydrograph's data: series read from a real time series table in a personal
// geodatabase, the legend texts, and how the window draws a gage's days.
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>

#include <gtest/gtest.h>

#include "desktop/hydrograph_data.h"
#include "desktop/hydrograph_window.h"
#include "platform/gdal/geodatabase.h"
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
        platform::installGdalHost();
        workspace = platform::GeodatabaseFactory().create(dir.path().string(), "flows");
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

TEST_F(HydrographData, ATableWithoutTheTimeSeriesFieldsIsRefused) {
    auto table = workspace->createTable(
        "Other", Fields({field("OBJECTID", FieldType::OID), field("FeatureID", FieldType::Integer),
                         field("Flow", FieldType::Double)}));
    EXPECT_FALSE(isTimeSeriesTable(*table));
    EXPECT_THROW(readHydrographs(*table), HostError);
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

    window.setGageShown(2001, false);
    for (auto* line : window.chart()->series()) EXPECT_FALSE(line->isVisible());
    window.setLogScale(true);  // a fresh chart keeps the gage hidden
    for (auto* line : window.chart()->series()) EXPECT_FALSE(line->isVisible());
    int entries = 0;
    for (auto* marker : window.chart()->legend()->markers()) entries += marker->isVisible();
    EXPECT_EQ(entries, 1);
}

// The sample's map: Gages (points with HydroID, GageID and Name), Rivers and Basin, whose
// Name fields must not be taken for gage names.
class GageNames : public ::testing::Test {
protected:
    void SetUp() override {
        platform::installGdalHost();
        const auto gpkg = (test::sourceDir() / "sample" / "gages.gpkg").string();
        for (const char* layer : {"Rivers", "Gages", "Basin"})
            map.addLayer(std::make_shared<platform::FeatureLayer>(layer, gpkg, layer));
        savedLayers = g_strLayers, savedFields = g_strGageFields;
    }
    void TearDown() override { g_strLayers = savedLayers, g_strGageFields = savedFields; }
    ServicesScope services;
    test::TempDir dir;
    platform::Map map;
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
    map.insertLayer(0, std::make_shared<platform::FeatureLayer>("Gages", (dir.path() / "gone.gpkg").string(), "Gages"));
    g_strLayers = {"Gages"};
    g_strGageFields = {"GageID", "HydroID"};
    const auto names = gageNames(map);
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names.at(2002), "Potomac River at Point of Rocks MD");
}

TEST_F(GageNames, AMapWithoutAGageLayerGivesNone) {
    platform::Map empty;
    EXPECT_TRUE(gageNames(empty).empty());
}

}  // namespace
}  // namespace durv::desktop
