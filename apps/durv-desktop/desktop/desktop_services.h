// Puts the desktop's platform into service for as long as the object lives: the GDAL host
// (personal geodatabases, local files), the Qt Widgets dialog toolkit, the Qt progress
// dialogs, cancel trackers and wait cursor, the Qt catalog browse dialog and the Qt Network
// browser of the download window, in a scope of the process-wide services that puts back
// what was installed before when the object goes. Needs a QApplication; the forms' shared
// instances are dropped when the object goes.
#pragma once

#include <memory>

#include "services/services_scope.h"

namespace durv::platform::qtwidgets {
class QtToolkit;
}

namespace durv::desktop {

class DesktopServices {
public:
    DesktopServices();
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    platform::qtwidgets::QtToolkit& toolkit() { return *toolkit_; }

private:
    ServicesScope scope_;  // first: it ends after the toolkit
    std::unique_ptr<platform::qtwidgets::QtToolkit> toolkit_;
};

}  // namespace durv::desktop
