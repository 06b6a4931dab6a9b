// Ctrl-C while `durv run` works: the first press asks the run to end as Cancel All Gages
// does; a second press ends the program at once, as an interrupt normally would.
#pragma once

#include <memory>

#include "gis/host.h"

namespace durv::cli {

class InterruptGuard {
public:
    // Installs the handler and forgets earlier presses; the previous handler comes back
    // when the guard goes.
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // True once Ctrl-C was pressed.
    static bool requested();
    // As if Ctrl-C was pressed once (tests).
    static void request();
};

// A cancel tracker for the progress dialogs that stops continuing at Ctrl-C.
std::unique_ptr<ICancelTracker> newInterruptCancelTracker();

}  // namespace durv::cli
