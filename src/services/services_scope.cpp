// The scope of the process-wide services.
#include "services/services_scope.h"

#include "gis/error.h"
#include "retrieval/prefetch_setting.h"
#include "retrieval/service_quota.h"
#include "toolkit/clipboard.h"
#include "toolkit/form.h"

namespace durv {

// Takes a snapshot of the process-wide services and settings and puts it back later.
// installedServices reads each field of ProcessServices from its getter, installServices writes
// each one back, and a ServicesScope holds one snapshot from its construction to its destruction.
// A field added to ProcessServices has to be handled in both functions, or a scope would not
// restore it.
ProcessServices installedServices() {
    ProcessServices services;
    services.host = hostServices();
    services.fileSystem = installedFileSystem();
    services.toolkit = ui::installedToolkit();
    services.browser = ui::browserFactory();
    services.deferredCaller = ui::deferredCaller();
    services.timer = ui::timerFactory();
    services.serviceAddress = serviceBaseAddress();
    services.serviceInterface = serviceInterface();
    services.apiKey = serviceApiKey();
    services.retries = retrySettings();
    services.prefetchDepth = prefetchDepth();
    services.waitForQuota = waitForQuota();
    services.geodatabaseExtension = geodatabaseExtension();
    return services;
}

// If the key is refused, the address is not set either, but everything before the two is already
// installed.
void installServices(const ProcessServices& services) {
    hostServices() = services.host;
    setFileSystem(services.fileSystem);
    ui::setToolkit(services.toolkit);
    ui::setBrowserFactory(services.browser);
    ui::setDeferredCaller(services.deferredCaller);
    ui::setTimerFactory(services.timer);
    setPrefetchDepth(services.prefetchDepth);
    setWaitForQuota(services.waitForQuota);
    setRetrySettings(services.retries);
    setServiceInterface(services.serviceInterface);
    setGeodatabaseExtension(services.geodatabaseExtension);
    // Last: the two that check what they are given.
    setServiceApiKey(services.apiKey);
    setServiceBaseAddress(services.serviceAddress);
}

ServicesScope::ServicesScope() : previous_(installedServices()) {
    ui::FormRegistry::instance().clear();
    ui::clipboard().clear();
}

ServicesScope::~ServicesScope() {
    // Newest first matters when one setting was set twice: with A and then B over an original O,
    // the undo steps install A, then O.
    for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) (*undo)();
    ui::FormRegistry::instance().clear();
    ui::clipboard().clear();
    // An exception leaving a destructor would end the program.
    try {
        installServices(previous_);
    } catch (const HostError&) {
        // Only the address and the key can be refused, and they were valid when installed.
    }
}

}  // namespace durv
