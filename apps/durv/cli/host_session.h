// The GIS host of `durv run`: the map document or GDAL vector data source of --map as the
// host application, the GDAL host's services with the console's progress dialogs and the
// Qt Network browser (in a scope of the process-wide services, put back when the session
// ends), the download time limit, the --select filter and the --save-map document.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "gis/host.h"
#include "services/services_scope.h"

namespace durv::platform::gdal {
class Document;
}

namespace durv::cli {


class HostSession {
public:
    // Opens the map and installs the host services. Throws UsageError naming --map when the
    // map does not open, or --timeout when the value is refused.
    HostSession(const std::string& mapPath, std::optional<double> timeoutSeconds);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    const std::shared_ptr<IApplication>& application() const { return app_; }
    // Makes the features matching the attribute filter the layer's selection. Throws
    // HostError when the filter is not valid for the layer.
    void selectWhere(IFeatureLayer& layer, const std::string& where);
    // Writes the map document with the tables added by the run and the contents view.
    void saveMap(const std::string& path);
    // How long the scripted user waits for the download window: the download's own time
    // limit and a margin, so that the window normally gives up the gage itself.
    std::chrono::milliseconds downloadLimit() const { return downloadLimit_; }

private:
    ServicesScope services_;  // first: the services go after everything that uses them
    std::shared_ptr<platform::gdal::Document> document_;
    std::shared_ptr<IApplication> app_;
    std::chrono::milliseconds downloadLimit_;
};

}  // namespace durv::cli
