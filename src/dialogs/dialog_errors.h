// How the dialogs report and raise failures: the form load error message, and the
// runtime's own errors for the faults the dialogs can run into themselves.
#pragma once

#include <string>
#include <vector>

#include "gis/error.h"

namespace durv {

// The message shown when loading a dialog fails: the description, CR LF and
// "form load error", titled "Error " and the number.
void showFormLoadError(const HostError& error);

// The message shown for a failure in a dialog's event handler that the dialog does not
// otherwise handle: the description, titled "Error " and the number.
void showHandlerError(const HostError& error);

// Error 5: an argument the routine cannot work with.
[[noreturn]] void throwInvalidArgument();

// Element `index` of a run state array; error 9 when the array has no such element.
const std::string& element(const std::vector<std::string>& array, std::size_t index);

}  // namespace durv
