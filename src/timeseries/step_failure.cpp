// Classifying caught failures and showing the step failure message.
#include "timeseries/step_failure.h"

#include <new>

#include "gis/error.h"
#include "toolkit/toolkit.h"

namespace durv {

StepFailure caughtFailure() {
    try {
        // Rethrows the exception the caller is handling so the clauses below can match its type;
        // one that neither matches travels on to the caller. With no exception in flight, a bare
        // throw ends the program through std::terminate.
        throw;
    } catch (const HostError& e) {
        return {e.number(), e.description()};
    } catch (const std::bad_alloc&) {
        return {err::OutOfMemory, "Out of memory"};
    }
}

void reportStepFailure(const StepFailure& failure, std::string_view stepPrefix, std::string_view step,
                       const std::string& title) {
    std::string text = failure.description;
    text += "\r\n";
    text += stepPrefix;
    text += step;
    ui::MsgBox(text, ui::Icon::None, title);
}

}  // namespace durv
