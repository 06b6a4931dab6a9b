// The personal geodatabase: a GeoPackage-conformant SQLite file named <name>.mdb, with its
// workspace factory (create, open) and workspace (open, create and list tables).
#pragma once

#include <memory>
#include <string>

#include "gis/host.h"

namespace durv::platform::geopackage {

class GeodatabaseFactory final : public IWorkspaceFactory {
public:
    std::shared_ptr<IWorkspace> create(const std::string& folder, const std::string& name) override;
    std::shared_ptr<IWorkspace> openFromFile(const std::string& path, WindowHandle owner = nullptr) override;
};

// The workspace of the geodatabase file at path (see GeodatabaseFactory::openFromFile).
std::shared_ptr<IWorkspace> openGeodatabase(const std::string& path);

// Whether the path names a personal geodatabase by its extension (".mdb", any letter case).
bool hasGeodatabaseExtension(const std::string& path);

}  // namespace durv::platform::geopackage
