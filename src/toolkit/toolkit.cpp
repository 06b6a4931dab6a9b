// The installed toolkit backend and the conveniences on top of it.
#include "toolkit/toolkit.h"

#include "gis/error.h"

namespace durv::ui {

using durv::HostError;
namespace err = durv::err;

namespace {
// Keeps a bare pointer to the backend and never deletes it, so whoever installs one must keep it
// alive. The boxes and DoEvents pack their arguments into a request where needed and go through
// toolkit(), so they throw while none is installed.
IToolkit* g_toolkit = nullptr;
}

IToolkit& toolkit() {
    if (!g_toolkit) throw HostError(err::ObjectNotSet, "No dialog toolkit backend is installed.");
    return *g_toolkit;
}

// nullptr takes the backend out again.
void setToolkit(IToolkit* toolkit) { g_toolkit = toolkit; }

IToolkit* installedToolkit() { return g_toolkit; }

void MsgBox(const std::string& prompt, Icon icon, const std::string& title) {
    toolkit().messageBox({prompt, title, icon});
}

void MsgBox(const MessageBoxRequest& request) { toolkit().messageBox(request); }

std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) {
    return toolkit().inputBox({prompt, title, defaultText});
}

void DoEvents() { toolkit().doEvents(); }

}  // namespace durv::ui
