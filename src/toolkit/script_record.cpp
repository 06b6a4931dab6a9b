// The script's transcript and its failures.
#include "toolkit/script_record.h"

#include "toolkit/form.h"

namespace durv::ui {

// Throws the failure that sticks at each check, while a new failure is thrown with its own text,
// so what a caller catches from fail can differ from what failure() returns.
void ScriptRecord::throwIfFailed() const {
    if (failure_) throw ScriptError(*failure_);
}

void ScriptRecord::fail(std::string description) {
    // Copied, since the throw below still has to move the text out.
    if (!failure_) failure_ = description;
    throw ScriptError(std::move(description));
}

void ScriptRecord::failNoAnswer(const Form& form) {
    fail("The script has no answer for the window " + describeForm(form));
}

void ScriptRecord::failNoAnswer(const InputBoxRequest& request) {
    fail("The script has no answer for the input box \"" + shownTitle(request.title) + "\": " + request.prompt + " [" +
         request.defaultText + "]");
}

void ScriptRecord::failIfLeftOpen(const Form& form) {
    if (form.isShown()) fail("The script left the window open: " + describeForm(form));
}

}  // namespace durv::ui
