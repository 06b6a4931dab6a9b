// The wait on the event loop.
#include "platform/scripted/event_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace durv::platform::scripted {

namespace {
constexpr std::chrono::milliseconds kHeartbeat{10};
}

bool processEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    if (condition()) return true;
    if (!QCoreApplication::instance()) return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QTimer heartbeat;
    // WaitForMoreEvents blocks until an event arrives; this timer supplies one about every 10 ms,
    // so the loop gets to look at the condition and the deadline again.
    heartbeat.start(kHeartbeat);
    while (!condition()) {
        // Tested after the condition, so a condition already true at the deadline succeeds.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace durv::platform::scripted
