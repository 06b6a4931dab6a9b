// A single-shot timer on the event loop the windows run on, for the download window's waits
// between tries. Programs install a real one (Qt); tests install their own clock.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace durv::ui {

class ITimer {
public:
    virtual ~ITimer() = default;
    // Calls `due` once, from the event loop, after `delay`; a new start replaces the old one.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> due) = 0;
    // Nothing is called any more for the last start.
    virtual void stop() = 0;
};

using TimerFactory = std::function<std::unique_ptr<ITimer>()>;
void setTimerFactory(TimerFactory factory);
// The factory installed now; empty when none is.
const TimerFactory& timerFactory();
// Throws HostError (91) when no timer is installed.
std::unique_ptr<ITimer> newTimer();

}  // namespace durv::ui
