// The failure of a script that stands in for the user (the scripted backend, the Qt test
// driver): a window or box it has no answer for, or a window it left open. The description
// says what was shown.
#pragma once

#include <stdexcept>

namespace durv::ui {

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace durv::ui
