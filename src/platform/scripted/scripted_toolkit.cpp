// The headless toolkit backend: scripts in place of the user, a transcript of what was shown.
#include "platform/scripted/scripted_toolkit.h"

#include <QCoreApplication>

#include "platform/scripted/event_wait.h"

namespace durv::platform::scripted {

ScriptedToolkit::ScriptedToolkit() { ui::setToolkit(this); }

ScriptedToolkit::~ScriptedToolkit() {
    if (ui::installedToolkit() == this) ui::setToolkit(nullptr);
}

void ScriptedToolkit::onForm(const std::string& className, FormScript script) {
    scripts_.set(className, std::move(script));
}

void ScriptedToolkit::onFormOfType(std::type_index type, FormScript script) {
    scripts_.set(type, std::move(script));
}

void ScriptedToolkit::onInputBox(InputScript script) { inputScript_ = std::move(script); }

void ScriptedToolkit::onMessage(std::function<void(const ui::MessageBoxRequest&)> echo) { echo_ = std::move(echo); }

bool ScriptedToolkit::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return processEventsUntil(condition, timeout);
}

void ScriptedToolkit::runModal(ui::Form& form) {
    throwIfFailed();
    record(ui::formEntry(form));
    // A copy: the script may set other scripts, even its own, while it runs.
    const FormScript* set = scripts_.find(form);
    if (!set) failNoAnswer(form);
    FormScript script = *set;
    script(form);
    failIfLeftOpen(form);
}

// The script runs synchronously, so a hidden or unloaded form simply ends its show when the
// script returns; there is no window to take down.
void ScriptedToolkit::formHidden(ui::Form&) {}

void ScriptedToolkit::messageBox(const ui::MessageBoxRequest& request) {
    throwIfFailed();
    record(ui::messageEntry(request));
    if (echo_) echo_(request);
}

std::string ScriptedToolkit::inputBox(const ui::InputBoxRequest& request) {
    throwIfFailed();
    std::optional<std::string> answer;
    if (inputScript_) answer = inputScript_(request);
    if (!answer) failNoAnswer(request);
    record(ui::inputEntry(request, *answer));
    return *answer;
}

void ScriptedToolkit::doEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace durv::platform::scripted
