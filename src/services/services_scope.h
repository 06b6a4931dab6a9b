// The process-wide services and settings, owned by one scope at a time: the one place where a
// program, a test fixture or a listing command sets them, and where they are put back.
//
// A ServicesScope keeps, when it starts, the whole set of ProcessServices: the host services
// (geodatabases, progress dialogs, cancel trackers, mouse cursor, catalog browse), the file
// system, the dialog toolkit, the browser factory and its deferred caller, the timer factory,
// the data service's address, interface and API key, the retry settings, the prefetch depth,
// the wait for the request quota and the geodatabase file extension. The owner installs its
// own inside the scope (the platform's install functions, a toolkit object, the setters); the
// settings of the libraries below the subsystems (GDAL's message sink and open options, the
// request log) go through set(). When the scope ends, in this order: what set() installed is
// put back, newest first; the forms are dropped and the clipboard emptied; the set kept at the
// start is installed again, whatever the owner installed in between. Scopes nest.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gis/filesystem.h"
#include "gis/host.h"
#include "retrieval/retry_policy.h"
#include "retrieval/service_setting.h"
#include "toolkit/browser.h"
#include "toolkit/timer.h"
#include "toolkit/toolkit.h"

namespace durv {

// One complete set of the process-wide services and settings of the subsystems.
struct ProcessServices {
    HostServices host;
    IFileSystem* fileSystem = nullptr;
    ui::IToolkit* toolkit = nullptr;
    ui::BrowserFactory browser;
    ui::DeferredCaller deferredCaller;
    ui::TimerFactory timer;
    std::string serviceAddress;  // the data service's base address; empty: none
    ServiceInterface serviceInterface = ServiceInterface::Rdb;
    std::string apiKey;  // empty: none
    RetrySettings retries;
    std::size_t prefetchDepth = 0;
    bool waitForQuota = false;  // a used-up request quota is waited for
    std::string geodatabaseExtension;  // ".mdb" or ".gpkg", as the user typed it
};

// The set installed now.
ProcessServices installedServices();
// Installs the whole set: what it leaves empty is uninstalled.
void installServices(const ProcessServices& services);

class ServicesScope {
public:
    // Keeps the installed set for the end; drops the forms and empties the clipboard.
    ServicesScope();
    // Puts back what set() installed, drops the forms (while the owner's toolkit is still
    // there, when the owner made the scope before its toolkit), empties the clipboard and
    // installs the set kept.
    ~ServicesScope();
    ServicesScope(const ServicesScope&) = delete;
    ServicesScope& operator=(const ServicesScope&) = delete;

    // Installs a setting of a library below the subsystems for the scope's life: `setter`
    // installs a value and returns the one it replaces, which the scope installs again at its
    // end (platform::gdal::setGdalMessageSink, platform::gdal::setVectorOpenOptions,
    // platform::network::setRequestLog).
    template <class Setter, class Value>
    void set(Setter setter, Value value) {
        auto previous = setter(std::move(value));
        undo_.push_back([setter, previous = std::move(previous)]() mutable { setter(std::move(previous)); });
    }

private:
    ProcessServices previous_;
    std::vector<std::function<void()>> undo_;  // in the order of installation
};

}  // namespace durv
