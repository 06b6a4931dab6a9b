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

// Whether the file is one of our personal geodatabases by its name (".mdb").
bool isPersonalGeodatabase(const std::string& path);
std::vector<std::string> geodatabaseTableNames(const std::string& path);
// Adds the personal geodatabase's table to the map as a standalone table. Throws HostError.
void addGeodatabaseTable(platform::gdal::Map& map, const std::string& path, const std::string& tableName);

// Whether the text names a PostgreSQL database ("PG:...", "postgresql://...") rather than a file.
bool isDatabaseConnection(const std::string& text);
// The tables of the database's schema (GDAL's active_schema=, else public). Throws HostError:
// a connection string with a password or one libpq does not read, a server out of reach.
std::vector<std::string> databaseTableNames(const std::string& connection);
// Adds the database's table to the map as a standalone table. Throws HostError.
void addDatabaseTable(platform::gdal::Map& map, const std::string& connection, const std::string& tableName);

}  // namespace durv::desktop
