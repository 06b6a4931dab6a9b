// Map documents: a small JSON format of our own that lists a map's layers in order (feature
// layers with their data source, dataset, feature type, selection and label field; group
// layers with their sublayers; other layers; each shown or hidden), its standalone tables,
// the current contents view and the extent the view showed. What a document lacks (those
// saved before the map kept visibility, labels and extent) takes the defaults: shown, no
// labels, all layers in view.
// Relative paths resolve against the document's folder. Any GDAL vector data source also
// opens as a map.
#pragma once

#include <memory>
#include <string>

#include "platform/gdal/map_model.h"

namespace durv::platform::gdal {

// A map document when the file is one, else a GDAL vector data source whose layers with
// geometry become feature layers and whose other layers become standalone tables, in the
// source's order. Throws HostError: 53 missing file, 5 neither a document nor a source.
std::shared_ptr<Document> openMap(const std::string& path);

std::shared_ptr<Document> loadMapDocument(const std::string& path);
std::shared_ptr<Document> mapFromVectorSource(const std::string& path);
// Writes the document (replacing the file whole) and remembers the path in it.
void saveMapDocument(Document& document, const std::string& path);

// Whether the file holds a map document of ours (looked at, not fully read).
bool isMapDocument(const std::string& path);

}  // namespace durv::platform::gdal
