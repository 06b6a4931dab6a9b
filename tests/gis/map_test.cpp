// Maps over real vector sources: layers and their feature classes, selections by identifier
// and by attribute filter, map documents written and read back.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/geopackage/geodatabase.h"
#include "platform/gdal/install.h"
#include "platform/gdal/map_document.h"
#include "sample_sources.h"
#include "services/services_scope.h"
#include "support/temp_dir.h"

namespace durv {
namespace {

using namespace durv::platform::gdal;

// Gage i gets the site number "0164" followed by 1000 + i and the FeatureID 100 + i, so i = 1
// gives 01641001 and 101, and i = 10 gives 01641010 and 110. The tests below rely on gage i also
// having row identifier i; changing the order or the count here shifts the identifiers they
// expect.
std::vector<test::SampleFeature> tenGages() {
    std::vector<test::SampleFeature> gages;
    for (int i = 1; i <= 10; ++i) gages.push_back({"0164" + std::to_string(1000 + i), 100 + i});
    return gages;
}

// Each test gets a temporary folder of its own with a fresh sample.gpkg in it. Members are
// destroyed in reverse order, so the folder goes before the services, which are declared first.
class MapTest : public ::testing::Test {
protected:
    void SetUp() override {
        installGdalHost();
        // The sample lies directly in the temporary folder. The relative paths "sample.gpkg" and
        // "../sample.gpkg" in the documents below are right only because of that.
        source = test::writeSampleGeoPackage(dir.file("sample.gpkg"), tenGages());
    }
    ServicesScope services;
    test::TempDir dir;
    std::string source;
};

// Reads the cursor to its end, so a cursor can be passed here only once. The identifiers keep the
// order in which the rows came, which lets a comparison check the order as well.
std::vector<std::int64_t> oidsOf(ICursor& cursor) {
    std::vector<std::int64_t> ids;
    while (auto row = cursor.nextRow()) ids.push_back(row->oid());
    return ids;
}

TEST_F(MapTest, VectorSourceOpensAsMapWithItsLayersInOrder) {
    auto document = openMap(source);
    auto map = document->focusMap();
    // Fatal on purpose: the lines after it index the layers, and a wrong count would make them
    // reach past the end.
    ASSERT_EQ(map->layerCount(), 2);
    EXPECT_EQ(map->layer(0)->name(), "Gages");
    EXPECT_EQ(map->layer(1)->name(), "Rivers");
    // Notes has no geometry, so it is found among the standalone tables and not as a third layer.
    ASSERT_EQ(map->standaloneTableCount(), 1);
    EXPECT_EQ(map->standaloneTable(0)->name(), "Notes");

    auto gages = std::dynamic_pointer_cast<IFeatureLayer>(map->layer(0));
    ASSERT_TRUE(gages);
    auto fc = gages->featureClass();
    EXPECT_EQ(fc->shapeType(), esriGeometryPoint);
    EXPECT_EQ(fc->featureType(), esriFTSimple);
    EXPECT_EQ(std::dynamic_pointer_cast<IFeatureLayer>(map->layer(1))->featureClass()->shapeType(),
              esriGeometryPolyline);
    const Fields fields = fc->fields();
    // The order is identifier, geometry, site_no, FeatureID. The values read from the row below
    // use the same positions, 2 and 3.
    ASSERT_EQ(fields.fieldCount(), 4);
    EXPECT_EQ(fields.field(0).type, FieldType::OID);
    EXPECT_EQ(fields.field(1).type, FieldType::Geometry);
    EXPECT_EQ(fields.findField("site_no"), 2);
    EXPECT_EQ(fields.field(3).type, FieldType::Integer);
    EXPECT_EQ(fc->rowCount(), 10);
    // A search without a filter starts at the first gage, i = 1. Its site number stays text,
    // leading zero included, while 101 comes back as a 32-bit integer.
    auto row = fc->search()->nextRow();
    EXPECT_EQ(row->value(2), Value(std::string("01641001")));
    EXPECT_EQ(row->value(3), Value(std::int32_t{101}));
    EXPECT_FALSE(row->shapeWkb().empty());
    // For a layer of a GeoPackage the workspace is the file itself, not its folder, and the
    // dataset name is the layer's name inside the file.
    EXPECT_EQ(gages->asDataset()->workspacePathName(), source);
    EXPECT_EQ(gages->asDataset()->name(), "Gages");
}

TEST_F(MapTest, SelectionByIdentifiersAndByAttributeFilter) {
    auto document = openMap(source);
    auto gages = std::dynamic_pointer_cast<FeatureLayer>(document->map()->layer(0));
    // Out of order and with 3 given twice: the selection holds each identifier once, hence a count
    // of 3, and the cursor returns the rows in ascending order.
    gages->selectionSet().select({7, 3, 3, 5});
    EXPECT_EQ(gages->selectionSet().count(), 3);
    auto cursor = gages->selectionSet().search();
    EXPECT_EQ(oidsOf(*cursor), (std::vector<std::int64_t>{3, 5, 7}));

    // The filter replaces the selection instead of adding to it. FeatureID is 100 + identifier, so
    // 109 and 110 match as rows 9 and 10, and 3, 5 and 7 are gone.
    gages->selectWhere("FeatureID > 108");
    EXPECT_EQ(gages->selectionSet().ids(), (std::vector<std::int64_t>{9, 10}));
    try {
        // A filter on an unknown field has to throw. If it returns, FAIL ends the test at once.
        gages->selectWhere("no_such_field = 1");
        FAIL();
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::InvalidArgument);
    }
}

TEST_F(MapTest, MapDocumentRoundTrip) {
    auto ws = durv::platform::geopackage::GeodatabaseFactory().create(dir.path().string(), "Out");
    Fields fields({{"OBJECTID", FieldType::OID, {}, 0}, {"Value", FieldType::Double, {}, 0}});
    auto table = ws->createTable("TS", fields);

    auto document = openMap(source);
    auto map = document->map();
    // Selected before the document is saved, so the identifiers have to travel through the file to
    // be found again below.
    std::dynamic_pointer_cast<FeatureLayer>(map->layer(0))->selectionSet().select({2, 4});
    auto group = std::make_shared<GroupLayer>("Hydro");
    // The feature type is given by hand. The same Gages dataset opened directly reports
    // esriFTSimple, so finding the junction type after reading shows that the document stored it.
    group->addLayer(std::make_shared<FeatureLayer>("Junctions", source, "Gages", esriFTSimpleJunction));
    map->addLayer(group);
    // Nothing in this test writes dem.tif: a layer of the other kind is saved and read back
    // without its source being there.
    map->addLayer(std::make_shared<OtherLayer>("Elevation", dir.file("dem.tif")));
    map->addTable(table);
    document->setCurrentContentsView(1);
    // One folder below the sources, so that a relative path has to climb out with "..". The folder
    // is made first, ahead of the save.
    const std::string docPath = dir.file("maps/run.json");
    std::filesystem::create_directories(dir.path() / "maps");
    saveMapDocument(*document, docPath);

    std::ifstream in(docPath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The quotes in the search text make it match the complete stored path. An absolute path that
    // merely ends in sample.gpkg would not do.
    EXPECT_NE(text.find("\"../sample.gpkg\""), std::string::npos) << text;  // relative to the document

    // The same call that opened the GeoPackage opens the saved document.
    auto back = openMap(docPath);
    EXPECT_EQ(back->currentContentsView(), 1);
    EXPECT_EQ(back->contentsViewName(back->currentContentsView()), "Source");
    auto m = back->focusMap();
    // Gages, Rivers, the Hydro group and Elevation. The layer inside the group is not counted
    // here; it is reached through the group.
    ASSERT_EQ(m->layerCount(), 4);
    EXPECT_EQ(std::dynamic_pointer_cast<IFeatureLayer>(m->layer(0))->selectionSet().ids(),
              (std::vector<std::int64_t>{2, 4}));
    EXPECT_EQ(m->layer(2)->kind(), LayerKind::Group);
    auto sub = std::dynamic_pointer_cast<IGroupLayer>(m->layer(2));
    ASSERT_EQ(sub->layerCount(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<IFeatureLayer>(sub->layer(0))->featureClass()->featureType(),
              esriFTSimpleJunction);
    EXPECT_EQ(m->layer(3)->kind(), LayerKind::Other);
    // Notes came with the source and TS was added after it, so TS has index 1.
    ASSERT_EQ(m->standaloneTableCount(), 2);
    auto ts = m->standaloneTable(1)->table();
    EXPECT_EQ(ts->name(), "TS");
    // Whatever form the path has in the document, the table reports the full path of its
    // geodatabase after reading.
    EXPECT_EQ(ts->workspacePathName(), dir.file("Out.mdb"));
    EXPECT_EQ(ts->fields().field(1).type, FieldType::Double);
}

TEST_F(MapTest, DocumentWithAttributeFilterAndBadDocuments) {
    const std::string docPath = dir.file("filter.json");
    // Written by hand with a source relative to the document's own folder. The filter names gages
    // 2 and 6, and on opening it becomes a selection of those two identifiers.
    std::ofstream(docPath) << R"json({"durvMap": 1, "layers": [{"kind": "feature", "name": "G", "source": "sample.gpkg",
        "dataset": "Gages", "where": "site_no IN ('01641002', '01641006')"}]})json";
    auto layer = std::dynamic_pointer_cast<IFeatureLayer>(openMap(docPath)->focusMap()->layer(0));
    EXPECT_EQ(layer->selectionSet().ids(), (std::vector<std::int64_t>{2, 6}));

    // Broken JSON, an unknown kind of layer, plain text, and selections that cannot be row
    // identifiers: 1e300 and -1e19 lie outside the 64-bit range, which ends near -9.2e18, and 2.5
    // is not whole. Each has to be refused with an error, not rounded or cut to fit.
    struct Case {
        std::string text;
        int number;
    } cases[] = {
        {R"({"durvMap": 1, "layers": [ )", err::InvalidArgument},
        {R"({"durvMap": 1, "layers": [{"kind": "wms", "name": "x"}]})", err::InvalidArgument},
        {"not a map at all", err::InvalidArgument},
        {R"({"durvMap": 1, "layers": [{"kind": "feature", "name": "G", "selection": [1e300]}]})", err::InvalidArgument},
        {R"({"durvMap": 1, "layers": [{"kind": "feature", "name": "G", "selection": [2.5]}]})", err::InvalidArgument},
        {R"({"durvMap": 1, "tables": [{"name": "T", "selection": [-1e19]}]})", err::InvalidArgument},
    };
    for (const Case& c : cases) {
        // The stream is a temporary that closes at the end of the statement, so the text is
        // completely written before the file is opened as a map.
        std::ofstream(dir.file("bad.json"), std::ios::trunc) << c.text;
        try {
            openMap(dir.file("bad.json"));
            // Records the failure without leaving the test, so that the remaining cases still run.
            ADD_FAILURE() << c.text;
        } catch (const HostError& e) {
            EXPECT_EQ(e.number(), c.number) << c.text;
            // The message has to name the document, because the number is the same for every
            // damaged one.
            EXPECT_NE(e.description().find(dir.file("bad.json")), std::string::npos) << e.description();
        }
    }
    // A document that is not there has its own error number, distinct from one that is there but
    // cannot be used.
    try {
        openMap(dir.file("missing.json"));
        FAIL();
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
    }
}

TEST_F(MapTest, ADocumentKeepsTheExtentWhichLayersAreShownAndTheirLabels) {
    auto document = openMap(source);
    auto map = document->map();
    const int own = map->layerCount();  // the source's layers, the gages first
    auto gages = std::dynamic_pointer_cast<FeatureLayer>(map->layer(0));
    gages->setLabelField("site_no");
    auto group = std::make_shared<GroupLayer>("Hydro");
    auto junctions = std::make_shared<FeatureLayer>("Junctions", source, "Gages");
    // Only the inner layer is hidden. The group around it stays visible, and the two states have
    // to come back independently.
    junctions->setVisible(false);
    group->addLayer(junctions);
    map->addLayer(group);
    auto elevation = std::make_shared<OtherLayer>("Elevation", dir.file("dem.tif"));
    elevation->setVisible(false);
    map->addLayer(elevation);
    // Numbers that a short decimal text would round.
    const MapExtent extent{-77.123456789012345, 38.9876543210987, -76.5 + 1e-13, 39.25};
    map->setExtent(extent);
    saveMapDocument(*document, dir.file("kept.durvmap"));

    auto back = loadMapDocument(dir.file("kept.durvmap"))->map();
    // The group and Elevation follow the source's layers, so they sit at own and own + 1. Counting
    // from own keeps the test right if the sample gains a layer.
    ASSERT_EQ(back->layerCount(), own + 2);
    // The extent is optional and must be present before the next line dereferences it.
    ASSERT_TRUE(back->extent());
    // Compared exactly. Written with six significant digits, -76.5 + 1e-13 would come back as
    // -76.5 and fail here.
    EXPECT_EQ(*back->extent(), extent);
    const auto* g = layerDisplay(*back->layer(0));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->visible());
    EXPECT_EQ(g->labelField(), "site_no");
    auto hydro = std::dynamic_pointer_cast<GroupLayer>(back->layer(own));
    EXPECT_TRUE(hydro->visible());
    EXPECT_FALSE(layerDisplay(*hydro->layer(0))->visible());
    // An empty name stands for no label field; it is what a layer has when none was set.
    EXPECT_EQ(layerDisplay(*hydro->layer(0))->labelField(), "");
    EXPECT_FALSE(layerDisplay(*back->layer(own + 1))->visible());

    // A document written before the map kept these: every layer shown, no labels, no extent.
    std::ofstream(dir.file("old.durvmap")) << R"({"durvMap": 1, "name": "Old", "contentsView": 0, "layers": [
        {"kind": "feature", "name": "G", "source": "sample.gpkg", "dataset": "Gages"},
        {"kind": "other", "name": "Elevation", "source": "dem.tif"}], "tables": []})";
    auto old = loadMapDocument(dir.file("old.durvmap"))->map();
    ASSERT_EQ(old->layerCount(), 2);
    EXPECT_FALSE(old->extent());
    // Checks the defaults for both kinds of layer, feature and other, as the document holds one of
    // each.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(layerDisplay(*old->layer(i))->visible());
        EXPECT_EQ(layerDisplay(*old->layer(i))->labelField(), "");
    }
}

TEST_F(MapTest, ADamagedExtentVisibilityOrLabelFieldIsRefusedAndSaysWhat) {
    // Ends after a comma inside the layer object. Each case appends one last property and the
    // closing brackets.
    const std::string layer = R"({"durvMap": 1, "layers": [{"kind": "feature", "name": "G", "source": "sample.gpkg", )";
    // Visibility has to be a JSON true or false; 0, "no" and null are all refused. The extent has
    // to be an object of four numbers with a positive width and height, so xmin 2 with xmax 1
    // fails, and so does ymin 1 with ymax 1. An explicit null is refused although a missing extent
    // is accepted. 1e999 does not fit a double and is reported as an unreadable document.
    struct Case {
        std::string text;
        std::string says;
    } cases[] = {
        {layer + R"("visible": "no"}]})", "the layer G is neither visible nor hidden"},
        {layer + R"("visible": 0}]})", "the layer G is neither visible nor hidden"},
        {R"({"durvMap": 1, "layers": [{"kind": "other", "name": "E", "visible": null}]})", "the layer E is neither"},
        {layer + R"("labelField": 3}]})", "the label field of the layer G is not a field name"},
        {layer + R"("labelField": ["Name"]}]})", "the label field of the layer G"},
        {R"({"durvMap": 1, "extent": [0, 0, 1, 1]})", "the map's extent is not four numbers"},
        {R"({"durvMap": 1, "extent": {"xmin": 0, "ymin": 0, "xmax": 1}})", "the map's extent"},
        {R"({"durvMap": 1, "extent": {"xmin": 0, "ymin": 0, "xmax": "1", "ymax": 1}})", "the map's extent"},
        {R"({"durvMap": 1, "extent": {"xmin": 2, "ymin": 0, "xmax": 1, "ymax": 1}})", "the map's extent"},
        {R"({"durvMap": 1, "extent": {"xmin": 0, "ymin": 1, "xmax": 1, "ymax": 1}})", "the map's extent"},
        {R"({"durvMap": 1, "extent": {"xmin": 0, "ymin": 0, "xmax": 1e999, "ymax": 1}})", "cannot be read"},
        {R"({"durvMap": 1, "extent": null})", "the map's extent"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir.file("bad.durvmap"), std::ios::trunc) << c.text;
        try {
            loadMapDocument(dir.file("bad.durvmap"));
            ADD_FAILURE() << c.text;
        } catch (const HostError& e) {
            EXPECT_EQ(e.number(), err::InvalidArgument) << c.text;
            EXPECT_NE(e.description().find(c.says), std::string::npos) << c.text << ": " << e.description();
        }
    }
    // A label field the layer does not have is kept as written: it labels nothing.
    std::ofstream(dir.file("nofield.durvmap"), std::ios::trunc) << layer + R"("labelField": "NoSuchField"}]})";
    EXPECT_EQ(layerDisplay(*loadMapDocument(dir.file("nofield.durvmap"))->map()->layer(0))->labelField(), "NoSuchField");
}

TEST_F(MapTest, LayerWithMissingSourceHasNoFeatureClass) {
    // Making the layer does not open its source, so this succeeds and the dataset name is
    // available. The missing file shows only when the feature class is asked for, as an error that
    // names the layer.
    FeatureLayer layer("Gone", dir.file("gone.gpkg"), "Gages");
    EXPECT_EQ(layer.asDataset()->name(), "Gages");
    try {
        layer.featureClass();
        FAIL();
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::ObjectNotSet);
        EXPECT_NE(e.description().find("Gone"), std::string::npos);
    }
}

}  // namespace
}  // namespace durv
