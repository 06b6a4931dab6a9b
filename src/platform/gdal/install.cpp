// Installation of the GDAL host services.
#include "platform/gdal/install.h"

#include <gdal.h>

#include "gis/filesystem.h"
#include "gis/host.h"
#include "platform/files/local_file_system.h"
#include "platform/gdal/gdal_messages.h"
#include "platform/geopackage/geodatabase.h"

namespace durv::platform::gdal {

// Registers GDAL's drivers and message handler at the first call, through a static that C++
// initialises once even under concurrent callers; the geodatabase factory and the local file
// system are set again at each call.
void installGdalHost() {
    static const bool registered = [] {
        GDALAllRegister();
        installGdalMessageHandler();
        return true;
    }();
    (void)registered;
    auto& services = hostServices();
    services.workspaceFactory = [] { return std::make_unique<geopackage::GeodatabaseFactory>(); };
    setFileSystem(&files::localFileSystem());
}

}  // namespace durv::platform::gdal
