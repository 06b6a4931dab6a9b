// Map documents and added data, on the platform's GDAL host.
#include "desktop/map_documents.h"

#include <ogr_api.h>

#include "platform/gdal/geodatabase.h"
#include "platform/gdal/map_document.h"
#include "platform/gdal/ogr_handles.h"
#include "platform/postgres/pg_target.h"
#include "platform/postgres/pg_workspace.h"

namespace durv::desktop {

const char* const kMapDocumentFilter = "Map documents (*.durvmap);;GIS data (*.gpkg *.shp *.geojson *.json);;All files (*)";

std::shared_ptr<platform::Document> newMapDocument() { return std::make_shared<platform::Document>(); }

std::shared_ptr<platform::Document> openMapDocument(const std::string& path) { return platform::openMap(path); }

void saveMapDocument(platform::Document& document, const std::string& path) {
    platform::saveMapDocument(document, path);
}

std::vector<std::string> vectorLayerNames(const std::string& path) {
    auto ds = platform::gdal::openVector(path);
    if (!ds) throw HostError(err::FileNotFound, path + " is not a vector data source GDAL can open.");
    std::vector<std::string> names;
    for (int i = 0; i < GDALDatasetGetLayerCount(ds.get()); ++i)
        names.emplace_back(OGR_L_GetName(GDALDatasetGetLayer(ds.get(), i)));
    return names;
}

void addVectorLayer(platform::Map& map, const std::string& path, const std::string& layerName) {
    auto table = platform::openSourceTable(path, layerName);
    auto featureClass = std::dynamic_pointer_cast<IFeatureClass>(table);
    if (featureClass && featureClass->shapeType() != esriGeometryNull)
        map.insertLayer(0, std::make_shared<platform::FeatureLayer>(layerName, path, layerName));
    else
        map.addStandaloneTable(std::make_shared<platform::StandaloneTable>(layerName, path, layerName));
}

bool isPersonalGeodatabase(const std::string& path) { return platform::hasGeodatabaseExtension(path); }

std::vector<std::string> geodatabaseTableNames(const std::string& path) {
    return platform::openGeodatabase(path)->tableNames();
}

void addGeodatabaseTable(platform::Map& map, const std::string& path, const std::string& tableName) {
    map.addTable(platform::openGeodatabase(path)->openTable(tableName));
}

bool isDatabaseConnection(const std::string& text) { return platform::pg::isConnectionString(text); }

std::vector<std::string> databaseTableNames(const std::string& connection) {
    return platform::pg::openWorkspace(platform::pg::parseTarget(connection))->tableNames();
}

void addDatabaseTable(platform::Map& map, const std::string& connection, const std::string& tableName) {
    map.addTable(platform::pg::openWorkspace(platform::pg::parseTarget(connection))->openTable(tableName));
}

}  // namespace durv::desktop
