// The map documents and data sources as the desktop opens them, through the platform's
// GDAL host: a new empty map, a map document read from or written to its file, a layer
// added from any GDAL vector source, a table added from a personal geodatabase or from a
// PostgreSQL database.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdal/map_model.h"

namespace durv::desktop {

// The file name filter of map documents for the file dialogs.
extern const char* const kMapDocumentFilter;

std::shared_ptr<platform::gdal::Document> newMapDocument();
// A map document, or any GDAL vector source opened as a map. Throws HostError when the file
// cannot be read.
std::shared_ptr<platform::gdal::Document> openMapDocument(const std::string& path);
// Writes the document's map to the file, which becomes the document's path. Throws HostError.
void saveMapDocument(platform::gdal::Document& document, const std::string& path);

// The vector layers of a GDAL source, in the source's order. Throws HostError.
std::vector<std::string> vectorLayerNames(const std::string& path);
// Adds the source's layer to the map: a layer with geometry as a feature layer (on top, as
// a desktop GIS adds data), one without as a standalone table. Throws HostError.
void addVectorLayer(platform::gdal::Map& map, const std::string& path, const std::string& layerName);

// Whether the file is one of our personal geodatabases by its name (".mdb"); Add Data opens
// other files, GeoPackages among them, as GDAL sources.
bool isPersonalGeodatabase(const std::string& path);
// Whether the text names a database ("PG:...", "postgresql://...") rather than a file: a
// target of a kind that is not a file.
bool isDatabaseConnection(const std::string& text);

// The tables of a run's target (a personal geodatabase file, or a database's schema: GDAL's
// active_schema=, else public), through the kind of target its address is. Throws HostError:
// an address of no kind, a connection string with a password or one libpq does not read, a
// server out of reach.
std::vector<std::string> targetTableNames(const std::string& address);
// Adds the target's table to the map as a standalone table. Throws HostError.
void addTargetTable(platform::gdal::Map& map, const std::string& address, const std::string& tableName);

}  // namespace durv::desktop
