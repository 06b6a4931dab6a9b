// Installation of the silent host services.
#include "platform/console/silent.h"

namespace durv::platform::console {

// Replaces three factories in the shared hostServices(); each builds a new object per call, so a
// cancelled tracker does not affect the next one.
void installSilentProgress() {
    auto& services = hostServices();
    services.cancelTracker = [] { return std::make_unique<SilentCancelTracker>(); };
    services.progressDialog = [](ICancelTracker&, WindowHandle) { return std::make_unique<SilentProgressDialog>(); };
    services.mouseCursor = [] { return std::make_unique<NoMouseCursor>(); };
}

}  // namespace durv::platform::console
