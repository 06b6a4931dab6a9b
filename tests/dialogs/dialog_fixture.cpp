// The fixture of the dialog tests.
#include "dialog_fixture.h"

#include <gdal.h>
#include <ogr_api.h>

#include "dialogs/frmDURVinputs.h"
#include "platform/console/silent.h"
#include "platform/gdal/install.h"
#include "platform/gdal/map_model.h"
#include "runstate/modGlobals.h"
#include "toolkit/form.h"

namespace durv::test {

namespace {

// Lets a unique_ptr own a GDAL dataset handle, which is a plain void pointer. GDALClose also
// flushes, so the GeoPackage is complete on disk once the owner has gone.
struct DatasetCloser {
    void operator()(GDALDatasetH dataset) const noexcept { GDALClose(dataset); }
};
using DatasetPtr = std::unique_ptr<void, DatasetCloser>;

// Junctions share the point geometry; what sets them apart is the feature type that
// MapWriter::layer passes on. Table gives wkbNone, which makes a dataset of attributes alone.
// Group ends there too, but layer() takes groups apart before they get this far.
OGRwkbGeometryType geometryOf(MapItem::Kind kind) {
    switch (kind) {
        case MapItem::Points:
        case MapItem::Junctions: return wkbPoint;
        case MapItem::Lines: return wkbLineString;
        case MapItem::Polygons: return wkbPolygon;
        case MapItem::Multipoints: return wkbMultiPoint;
        case MapItem::Table:
        case MapItem::Group: break;
    }
    return wkbNone;
}

// OGR has no types of its own for 16 bit integers and single floats, so those are a wider type
// plus a subtype. String, OID and Geometry keep the initial plain string.
void addField(OGRLayerH layer, const Field& f) {
    OGRFieldType type = OFTString;
    OGRFieldSubType subType = OFSTNone;
    switch (f.type) {
        case FieldType::SmallInteger: type = OFTInteger; subType = OFSTInt16; break;
        case FieldType::Integer: type = OFTInteger; break;
        case FieldType::Single: type = OFTReal; subType = OFSTFloat32; break;
        case FieldType::Double: type = OFTReal; break;
        case FieldType::Date: type = OFTDate; break;
        case FieldType::String:
        case FieldType::OID:
        case FieldType::Geometry: break;
    }
    OGRFieldDefnH definition = OGR_Fld_Create(f.name.c_str(), type);
    // The subtype has to be set before the field is created, because the layer takes its own copy
    // of the definition.
    OGR_Fld_SetSubType(definition, subType);
    const OGRErr result = OGR_L_CreateField(layer, definition, TRUE);
    // Destroyed before the result is looked at, so the throw below does not leak the definition.
    OGR_Fld_Destroy(definition);
    if (result != OGRERR_NONE) throw std::runtime_error("cannot add the field " + f.name);
}

// Writes each item's dataset into the GeoPackage (datasets named after their item, numbered
// so that items of the same name get their own) and builds the map's layer for it.
class MapWriter {
public:
    explicit MapWriter(const std::string& path) : path_(path) {
        GDALDriverH driver = GDALGetDriverByName("GPKG");
        if (!driver) throw std::runtime_error("GDAL has no GeoPackage driver");
        // Zero width, height and bands: a GeoPackage for vector data without a raster.
        dataset_.reset(GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!dataset_) throw std::runtime_error("cannot create " + path);
    }

    // Calls itself for the members of a group, so nested groups work and all their datasets land
    // in the same file under the one running number.
    std::shared_ptr<ILayer> layer(const MapItem& item) {
        if (item.kind == MapItem::Group) {
            auto group = std::make_shared<platform::gdal::GroupLayer>(item.name);
            for (const auto& member : item.members) group->addLayer(layer(member));
            return group;
        }
        const int featureType = item.kind == MapItem::Junctions ? esriFTSimpleJunction : esriFTSimple;
        return std::make_shared<platform::gdal::FeatureLayer>(item.name, path_, write(item), featureType);
    }

    std::shared_ptr<IStandaloneTable> table(const MapItem& item) {
        return std::make_shared<platform::gdal::StandaloneTable>(item.name, path_, write(item));
    }

private:
    // The number goes up before use: two items called Gages become d1_Gages and d2_Gages. Only the
    // fields are written, no rows.
    std::string write(const MapItem& item) {
        const std::string dataset = "d" + std::to_string(++count_) + "_" + item.name;
        OGRLayerH layer =
            GDALDatasetCreateLayer(dataset_.get(), dataset.c_str(), nullptr, geometryOf(item.kind), nullptr);
        if (!layer) throw std::runtime_error("cannot create the dataset " + dataset);
        for (const auto& f : item.fields) addField(layer, f);
        return dataset;
    }

    std::string path_;
    DatasetPtr dataset_;
    int count_ = 0;
};

}  // namespace

// The application, the cancel flag and the three lists are globals that outlive a test, so each
// test begins by clearing them. With the browse answer cleared, a test that reaches the browse
// must call answerBrowse first.
DialogTest::DialogTest() {
    platform::gdal::installGdalHost();
    platform::console::installSilentProgress();
    platform::scripted::installScriptedCatalogBrowse();
    platform::scripted::setCatalogBrowseAnswer({});
    pApp.reset();
    g_blnCancel = false;
    g_strLayers.clear();
    g_strGageFields.clear();
    g_strInputs.clear();
}

// Runs before the members are destroyed: the answer, which holds a pointer to this fixture, and
// the application, whose map reads from the temporary folder, are let go while both still exist.
DialogTest::~DialogTest() {
    platform::scripted::setCatalogBrowseAnswer({});
    pApp.reset();
}

// Location and name are captured by copy because the answer is used long after this call returns.
// It serves every browse until it is replaced, and it records the request first, so cancelled
// browses count too.
void DialogTest::answerBrowse(std::string location, std::string name) {
    platform::scripted::setCatalogBrowseAnswer([this, location, name](const platform::scripted::CatalogBrowseRequest& request) {
        browseRequests.push_back(request);
        return platform::scripted::CatalogBrowseAnswer{location, name};
    });
}

std::shared_ptr<IWorkspace> DialogTest::createGeodatabase(const std::string& name) {
    return newAccessWorkspaceFactory()->create(dir.path().string(), name);
}

// Opens the geodatabase again on each call, so the fields come from the file and not from a
// workspace a test still holds.
Fields DialogTest::tableFields(const std::string& databaseName, const std::string& tableName) const {
    return newAccessWorkspaceFactory()->openFromFile(geodatabasePath(databaseName))->openTable(tableName)->fields();
}

std::shared_ptr<IApplication> DialogTest::openMap(const std::vector<MapItem>& items, const std::string& brokenLayer) {
    auto map = std::make_shared<platform::gdal::Map>();
    {
        // The writer lives in its own block so that the GeoPackage is closed before the
        // application is returned.
        MapWriter writer(dir.file("map.gpkg"));
        for (const auto& item : items) {
            // The broken name is compared with top level layers alone: tables are taken first, and
            // members of a group are built by the writer. Written datasets start with d and a
            // number, so "gone" cannot match one.
            if (item.kind == MapItem::Table)
                map->addStandaloneTable(writer.table(item));
            else if (item.name == brokenLayer)
                map->addLayer(std::make_shared<platform::gdal::FeatureLayer>(item.name, dir.file("map.gpkg"), "gone"));
            else
                map->addLayer(writer.layer(item));
        }
    }
    return std::make_shared<platform::gdal::Application>(std::make_shared<platform::gdal::Document>(map));
}

void DialogTest::showInputsDialog() {
    // Set before the dialog is shown, so a run counts as cancelled unless the dialog clears the
    // flag.
    g_blnCancel = true;
    ui::form<frmDURVinputs>().showModal();
}

std::vector<ui::TranscriptEntry> DialogTest::messages() const {
    std::vector<ui::TranscriptEntry> found;
    for (const auto& entry : ui.transcript())
        if (entry.kind == ui::TranscriptEntry::Kind::Message) found.push_back(entry);
    return found;
}

// Counts showings, not instances: a form hidden and shown again counts twice.
int DialogTest::timesShown(const std::string& className) const {
    int count = 0;
    for (const auto& entry : ui.transcript())
        if (entry.kind == ui::TranscriptEntry::Kind::Form && entry.text == className) ++count;
    return count;
}

}  // namespace durv::test
