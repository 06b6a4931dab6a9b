// The failure a reporting routine caught, and the message box that reports it: the
// failure's description, CR LF and the step code recorded when it happened.
#pragma once

#include <string>
#include <string_view>

namespace durv {

struct StepFailure {
    int number = 0;
    std::string description;
};

// Inside a catch block: the host failure being handled (out of memory counts as one).
// Anything else is a fault of the program and is rethrown.
StepFailure caughtFailure();

// Shows the failure: its description, CR LF, the step prefix and code; OK button only.
void reportStepFailure(const StepFailure& failure, std::string_view stepPrefix, std::string_view step,
                       const std::string& title);

}  // namespace durv
