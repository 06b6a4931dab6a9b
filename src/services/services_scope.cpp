// The scope of the process-wide services.
#include "services/services_scope.h"

#include "gis/error.h"
#include "retrieval/prefetch_setting.h"
#include "retrieval/service_setting.h"
#include "toolkit/clipboard.h"
#include "toolkit/form.h"

namespace durv {

// Copies the process-wide services into one value and puts such a value back. ServicesScope relies
// on the pair: its constructor keeps what installedServices() reads, and its destructor hands that
// to installServices(). A service added to ProcessServices therefore needs a line in both
// functions, or the scope's end would not restore it.
ProcessServices installedServices() {
    ProcessServices services;
    services.host = hostServices();
    services.fileSystem = installedFileSystem();
    services.toolkit = ui::installedToolkit();
    services.browser = ui::browserFactory();
    services.deferredCaller = ui::deferredCaller();
    services.serviceAddress = serviceBaseAddress();
    services.prefetchDepth = prefetchDepth();
    return services;
}

void installServices(const ProcessServices& services) {
    hostServices() = services.host;
    setFileSystem(services.fileSystem);
    ui::setToolkit(services.toolkit);
    ui::setBrowserFactory(services.browser);
    ui::setDeferredCaller(services.deferredCaller);
    setPrefetchDepth(services.prefetchDepth);
    // Last, because a refused address throws: by then the rest of the set is already installed.
    setServiceBaseAddress(services.serviceAddress);
}

ServicesScope::ServicesScope() : previous_(installedServices()) {
    ui::FormRegistry::instance().clear();
    ui::clipboard().clear();
}

ServicesScope::~ServicesScope() {
    ui::FormRegistry::instance().clear();
    ui::clipboard().clear();
    try {
        installServices(previous_);
    } catch (const HostError&) {
        // Only the address can be refused, and it was valid when it was installed.
    }
}

}  // namespace durv
