// Map documents and added data, on the platform's GDAL host.
#include "desktop/map_documents.h"

#include <ogr_api.h>

#include "platform/geopackage/geodatabase.h"
#include "platform/gdal/map_document.h"
#include "platform/gdal/ogr_handles.h"
#include "targets/target_kinds.h"

namespace durv::desktop {

// Passes document calls through to the platform's GDAL host and brings data into a map by two
// routes. A GDAL source is opened by its path and layer name, while a target's address is first
// resolved through its kind to a workspace. Both ways of adding open the table before they change
// the map, so an open that throws leaves the map as it was.
const char* const kMapDocumentFilter = "Map documents (*.durvmap);;GIS data (*.gpkg *.shp *.geojson *.json);;All files (*)";

std::shared_ptr<platform::gdal::Document> newMapDocument() { return std::make_shared<platform::gdal::Document>(); }

std::shared_ptr<platform::gdal::Document> openMapDocument(const std::string& path) { return platform::gdal::openMap(path); }

void saveMapDocument(platform::gdal::Document& document, const std::string& path) {
    platform::gdal::saveMapDocument(document, path);
}

std::vector<std::string> vectorLayerNames(const std::string& path) {
    auto ds = platform::gdal::openVector(path);
    // openVector signals failure with an empty handle, which becomes an exception that names the
    // path.
    if (!ds) throw HostError(err::FileNotFound, path + " is not a vector data source GDAL can open.");
    std::vector<std::string> names;
    // The layers and their names belong to the dataset, so each name is copied into a string
    // before ds closes on return.
    for (int i = 0; i < GDALDatasetGetLayerCount(ds.get()); ++i)
        names.emplace_back(OGR_L_GetName(GDALDatasetGetLayer(ds.get(), i)));
    return names;
}

void addVectorLayer(platform::gdal::Map& map, const std::string& path, const std::string& layerName) {
    auto table = platform::gdal::openSourceTable(path, layerName);
    auto featureClass = std::dynamic_pointer_cast<IFeatureClass>(table);
    // Two cases end as a standalone table: the cast gives null for rows that are no feature class,
    // and a feature class may have the null shape type.
    if (featureClass && featureClass->shapeType() != esriGeometryNull)
        map.insertLayer(0, std::make_shared<platform::gdal::FeatureLayer>(layerName, path, layerName));
    else
        map.addStandaloneTable(std::make_shared<platform::gdal::StandaloneTable>(layerName, path, layerName));
}

bool isPersonalGeodatabase(const std::string& path) { return platform::geopackage::hasGeodatabaseExtension(path); }

bool isDatabaseConnection(const std::string& text) {
    // A text of no known kind gives null and so false, the same answer as a file target gets.
    const auto* kind = targets::targetKindOf(text);
    return kind && !kind->isFile;
}

namespace {

std::shared_ptr<IWorkspace> targetWorkspace(const std::string& address) {
    const auto* kind = targets::targetKindOf(address);
    if (!kind) throw HostError(err::InvalidArgument, address + " names no geodatabase or database.");
    return kind->openWorkspace(address, "");
}

}  // namespace

std::vector<std::string> targetTableNames(const std::string& address) { return targetWorkspace(address)->tableNames(); }

void addTargetTable(platform::gdal::Map& map, const std::string& address, const std::string& tableName) {
    map.addTable(targetWorkspace(address)->openTable(tableName));
}

}  // namespace durv::desktop
