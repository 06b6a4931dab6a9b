// The dialogs' failure reports and runtime errors.
#include "dialogs/dialog_errors.h"

#include "toolkit/toolkit.h"

namespace durv {

namespace {
constexpr int kSubscriptOutOfRange = 9;
constexpr const char* kLoadContext = "form load error";
}  // namespace

void showFormLoadError(const HostError& error) {
    ui::MsgBox(error.description() + "\r\n" + kLoadContext, ui::Icon::None, "Error " + std::to_string(error.number()));
}

// Unlike the load message, this one carries no context line, only the description.
void showHandlerError(const HostError& error) {
    ui::MsgBox(error.description(), ui::Icon::None, "Error " + std::to_string(error.number()));
}

void throwInvalidArgument() { throw HostError(err::InvalidArgument, "Invalid procedure call or argument"); }

// Returns a reference into the array, so it must not be used after the array is reassigned, as
// dialogs do with g_strInputs.
const std::string& element(const std::vector<std::string>& array, std::size_t index) {
    // With four elements, index 3 is the last accepted and 4 throws.
    if (index >= array.size()) throw HostError(kSubscriptOutOfRange, "Subscript out of range");
    return array[index];
}

}  // namespace durv
