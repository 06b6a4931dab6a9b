// The desktop's platform services.
#include "desktop/desktop_services.h"

#include "desktop/desktop_settings.h"
#include "platform/gdal/install.h"
#include "platform/network/qt_web_browser.h"
#include "platform/qtwidgets/qt_catalog_browse.h"
#include "platform/qtwidgets/qt_progress.h"
#include "platform/qtwidgets/qt_toolkit.h"
#include "retrieval/retrieval_resources.h"
#include "toolkit/form.h"

namespace durv::desktop {

DesktopServices::DesktopServices() {
    platform::gdal::installGdalHost();
    platform::qtwidgets::installQtHostServices();
    platform::qtwidgets::installQtCatalogBrowse();
    applyDownloadSettings();  // the browser, with the saved time limit
    (void)splashImageLinked();  // keeps the download window's picture in the program
    toolkit_ = std::make_unique<platform::qtwidgets::QtToolkit>();
}

DesktopServices::~DesktopServices() {
    // The forms' shared instances (and their windows) go while Qt and the toolkit are there.
    ui::FormRegistry::instance().clear();
}

}  // namespace durv::desktop
