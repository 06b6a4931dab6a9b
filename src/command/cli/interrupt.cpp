// The SIGINT handler behind InterruptGuard; it only touches a sig_atomic_t and, on the
// second press, restores the default action and raises the signal again.
#include "command/cli/interrupt.h"

#include <csignal>

namespace durv::cli {

namespace {

volatile std::sig_atomic_t g_presses = 0;
struct sigaction g_previous {};

extern "C" void onInterrupt(int) {
    if (g_presses > 0) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return;
    }
    g_presses = 1;
}

}  // namespace

InterruptGuard::InterruptGuard() {
    g_presses = 0;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &g_previous);
}

InterruptGuard::~InterruptGuard() { sigaction(SIGINT, &g_previous, nullptr); }

bool InterruptGuard::requested() { return g_presses > 0; }

void InterruptGuard::request() { g_presses = 1; }

namespace {

class InterruptCancelTracker : public ICancelTracker {
public:
    bool continues() override { return !cancelled_ && !InterruptGuard::requested(); }
    void cancel() override { cancelled_ = true; }

private:
    bool cancelled_ = false;
};

}  // namespace

std::unique_ptr<ICancelTracker> newInterruptCancelTracker() { return std::make_unique<InterruptCancelTracker>(); }

}  // namespace durv::cli
