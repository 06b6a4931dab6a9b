// Waiting for something the event loop brings (a page that completes, a timer), for the
// scripts that stand in for the user.
#pragma once

#include <chrono>
#include <functional>

namespace durv::platform::scripted {

// Processes events until the condition holds or the timeout passes; true if it holds. The
// condition is checked again at least every few milliseconds, even when no event comes.
// Without an application object nothing can change, and only the first check counts.
bool processEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace durv::platform::scripted
