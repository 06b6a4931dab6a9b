// The installed timer factory.
#include "toolkit/timer.h"

#include "gis/error.h"

namespace durv::ui {

namespace {
// Built on the first call, so even another file's static initializer can install a factory.
TimerFactory& factory() {
    static TimerFactory f;
    return f;
}
}  // namespace

void setTimerFactory(TimerFactory f) { factory() = std::move(f); }

const TimerFactory& timerFactory() { return factory(); }

std::unique_ptr<ITimer> newTimer() {
    // Calling an empty std::function would throw std::bad_function_call instead.
    if (!factory()) throw durv::HostError(durv::err::ObjectNotSet, "No timer is installed.");
    return factory()();
}

}  // namespace durv::ui
