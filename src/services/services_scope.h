// The process-wide services, owned by one scope at a time. The host services (geodatabases,
// progress dialogs, cancel trackers, mouse cursor, catalog browse), the file system, the
// dialog toolkit, the browser factory and its deferred caller, the data service's address and
// the prefetch depth are globals that the subsystems find by themselves; the forms' shared
// instances and the in-process clipboard go with them. A program or a test fixture owns them through a ServicesScope and installs its
// services inside it (the platform's install functions, a toolkit object); when the scope
// ends, the forms are dropped, the clipboard is emptied and the services installed before
// the scope are back, whatever the owner installed in between. Scopes nest.
#pragma once

#include <cstddef>
#include <string>

#include "gis/filesystem.h"
#include "gis/host.h"
#include "toolkit/browser.h"
#include "toolkit/toolkit.h"

namespace durv {

// One complete set of the process-wide services.
struct ProcessServices {
    HostServices host;
    IFileSystem* fileSystem = nullptr;
    ui::IToolkit* toolkit = nullptr;
    ui::BrowserFactory browser;
    ui::DeferredCaller deferredCaller;
    std::string serviceAddress;  // the data service's base address; empty: none
    std::size_t prefetchDepth = 0;
};

// The set installed now.
ProcessServices installedServices();
// Installs the whole set: what it leaves empty is uninstalled.
void installServices(const ProcessServices& services);

class ServicesScope {
public:
    // Keeps the installed set for the end; drops the forms and empties the clipboard.
    ServicesScope();
    // Drops the forms (while the owner's toolkit is still there, when the owner made the
    // scope before its toolkit), empties the clipboard and installs the set kept.
    ~ServicesScope();
    ServicesScope(const ServicesScope&) = delete;
    ServicesScope& operator=(const ServicesScope&) = delete;

private:
    ProcessServices previous_;
};

}  // namespace durv
