// Finding layers and fields, opening cursors over selections, and telling whether a table is
// shown in the map, on maps over a real GeoPackage.
#include <gtest/gtest.h>

#include <algorithm>

#include "gis/modUtilsGeneral.h"
#include "platform/gdal/install.h"
#include "platform/gdal/map_model.h"
#include "runstate/modGlobals.h"
#include "sample_sources.h"
#include "services/services_scope.h"
#include "support/temp_dir.h"

namespace durv {
namespace {

using namespace durv::platform::gdal;

// Gives each test a new application and map beside a GeoPackage of ten gages, and checks the
// look-ups that work on them. SetUp writes the data and publishes the application through the
// global pApp, which is where FindLayerByName gets its map. OpenLayerCursor and IsTableInMap are
// handed their layer or map instead. TearDown clears the global so that it does not carry an
// application into the next test.
class MapUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        installGdalHost();
        std::vector<test::SampleFeature> gages;
        // Site numbers run from 01641001 to 01641010 and feature ids from 101 to 110; i = 1 gives
        // "0164" + "1001" and 100 + 1.
        for (int i = 1; i <= 10; ++i) gages.push_back({"0164" + std::to_string(1000 + i), 100 + i});
        source = test::writeSampleGeoPackage(dir.file("sample.gpkg"), gages);
        app = std::make_shared<Application>();
        // The fixture keeps its own reference in app, so map() still works after a test resets
        // pApp.
        pApp = app;
    }
    void TearDown() override { pApp.reset(); }

    Map& map() { return *app->mapDocument()->map(); }
    // Each call makes a new layer object over the same dataset; name is only what the map shows,
    // so equal names can still be told apart by pointer.
    std::shared_ptr<FeatureLayer> gages(const std::string& name) {
        return std::make_shared<FeatureLayer>(name, source, "Gages");
    }

    // Members are destroyed in reverse order: the application first, then the folder holding its
    // data, the services last.
    ServicesScope services;
    test::TempDir dir;
    std::string source;
    std::shared_ptr<Application> app;
};

TEST_F(MapUtilsTest, FindLayerByNameTakesTheFirstExactTopLevelName) {
    auto first = gages("Gages");
    // "Inside" sits within a group, so a search that went down into groups would wrongly find it.
    map().addLayer(std::make_shared<GroupLayer>("Group", std::vector<std::shared_ptr<ILayer>>{gages("Inside")}));
    map().addLayer(first);
    map().addLayer(gages("Gages"));
    map().addLayer(gages("Trailing "));

    struct Case {
        std::string name;
        std::shared_ptr<IFeatureLayer> expected;
    } cases[] = {
        {"Gages", first}, {"gages", nullptr}, {"Gages ", nullptr}, {"Trailing", nullptr}, {"Inside", nullptr},
        {"", nullptr},
    };
    // Pointers are compared, so returning the second layer called "Gages" would fail too.
    for (const Case& c : cases) EXPECT_EQ(FindLayerByName(c.name), c.expected) << "\"" << c.name << "\"";
}

TEST_F(MapUtilsTest, FindLayerByNameFailsWhenTheFirstMatchIsNoFeatureLayer) {
    for (auto blocker : std::vector<std::shared_ptr<ILayer>>{std::make_shared<OtherLayer>("Gages", dir.file("dem.tif")),
                                                             std::make_shared<GroupLayer>("Gages")}) {
        while (map().layerCount() > 0) map().removeLayer(0);
        // The blocker goes in ahead of a real feature layer of the same name; a search that
        // skipped other kinds would return that layer and reach ADD_FAILURE.
        map().addLayer(blocker);
        map().addLayer(gages("Gages"));
        try {
            FindLayerByName("Gages");
            ADD_FAILURE() << "found a feature layer behind a layer of another kind";
        } catch (const HostError& e) {
            EXPECT_EQ(e.number(), err::TypeMismatch);
        }
    }
}

TEST_F(MapUtilsTest, EmptyMapAndMissingApplication) {
    EXPECT_EQ(FindLayerByName("Gages"), nullptr);
    SourceDataset table("TS", dir.file("Out.mdb"));
    EXPECT_FALSE(IsTableInMap(table, map()));
    // No application is a different answer from no match: the search raises ObjectNotSet instead
    // of returning nullptr.
    pApp.reset();
    try {
        FindLayerByName("Gages");
        FAIL();
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::ObjectNotSet);
    }
}

TEST_F(MapUtilsTest, FindFieldIndexAnswersWhatTheFieldListAnswers) {
    auto fc = gages("Gages")->featureClass();
    // The sample writer creates site_no and FeatureID as its first two attributes; the host's list
    // has two fields ahead of them, hence 2 and 3.
    EXPECT_EQ(FindFieldIndex(*fc, "site_no"), 2);
    EXPECT_EQ(FindFieldIndex(*fc, "FeatureID"), 3);
    EXPECT_EQ(FindFieldIndex(*fc, "featureid"), 3);  // the host's own matching ignores letter case
    EXPECT_EQ(FindFieldIndex(*fc, "HydroID"), -1);
}

// Reads the cursor to its end and keeps the visiting order, so a cursor can be drained only once.
std::vector<std::int64_t> drain(ICursor& cursor) {
    std::vector<std::int64_t> ids;
    while (auto row = cursor.nextRow()) ids.push_back(row->oid());
    return ids;
}

TEST_F(MapUtilsTest, OpenLayerCursorVisitsTheSelectionOrEverything) {
    auto layer = gages("Gages");
    std::unique_ptr<ICursor> cursor;
    // Both start values differ from the expected ones, which proves that the call sets them.
    std::int64_t count = -1;
    bool selected = true;
    OpenLayerCursor(*layer, cursor, count, selected);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(count, 10);
    EXPECT_FALSE(selected);
    EXPECT_EQ(drain(*cursor).size(), 10u);

    layer->selectionSet().select({2, 5, 9});
    OpenLayerCursor(*layer, cursor, count, selected);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(selected);
    EXPECT_EQ(drain(*cursor), (std::vector<std::int64_t>{2, 5, 9}));

    // "Notes" has no rows; count and selected must drop from 3 and true, left by the previous
    // call.
    StandaloneTable notes("Notes", source, "Notes");
    OpenLayerCursor(notes, cursor, count, selected);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(selected);
}

TEST_F(MapUtilsTest, OpenLayerCursorLeavesOtherLayersAlone) {
    OtherLayer raster("Elevation", dir.file("dem.tif"));
    GroupLayer group("Group");
    for (ILayer* layer : std::initializer_list<ILayer*>{&raster, &group}) {
        std::unique_ptr<ICursor> cursor;
        // 77 and true are marks: a layer without rows must leave all three outputs as they were.
        std::int64_t count = 77;
        bool selected = true;
        OpenLayerCursor(*layer, cursor, count, selected);
        EXPECT_FALSE(cursor);
        EXPECT_EQ(count, 77);
        EXPECT_TRUE(selected);
    }
}

// The lambda takes unsigned char because toupper is undefined for negative char values.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

TEST_F(MapUtilsTest, IsTableInMapMatchesLayerPathsExactlyAndTablePathsWithoutCase) {
    map().addLayer(gages("Shown as layer"));  // dataset "Gages"
    // Both shown names differ from the dataset names, so only a match on the dataset can succeed.
    map().addStandaloneTable(std::make_shared<StandaloneTable>("Notes table", source, "Notes"));

    struct Case {
        std::string name, path;
        bool shown;
    } cases[] = {
        {"Gages", source, true},
        {"Gages", upper(source), false},  // a layer's path must match letter for letter
        {"gages", source, false},
        {"Notes", source, true},
        {"Notes", upper(source), true},   // a standalone table's path matches without letter case
        {"NOTES", source, false},
        {"Notes", dir.file("other.gpkg"), false},
    };
    for (const Case& c : cases) {
        SourceDataset dataset(c.name, c.path);
        EXPECT_EQ(IsTableInMap(dataset, map()), c.shown) << c.name << " in " << c.path;
    }
}

TEST_F(MapUtilsTest, IsTableInMapComparesStandaloneTablesWithoutOpeningThem) {
    // A table whose geodatabase has gone still has its dataset name and workspace.
    map().addStandaloneTable(std::make_shared<StandaloneTable>("Gone", dir.file("gone.mdb"), "TS"));
    // Same table name in another workspace: the name alone is not enough.
    SourceDataset elsewhere("TS", dir.file("Out.mdb"));
    EXPECT_FALSE(IsTableInMap(elsewhere, map()));
    SourceDataset shown("TS", dir.file("gone.mdb"));
    EXPECT_TRUE(IsTableInMap(shown, map()));
}

}  // namespace
}  // namespace durv
