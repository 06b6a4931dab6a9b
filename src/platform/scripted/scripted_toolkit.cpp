// The headless toolkit backend: scripts in place of the user, a transcript of what was shown.
#include "platform/scripted/scripted_toolkit.h"

#include <QCoreApplication>

#include "platform/scripted/event_wait.h"

namespace durv::ui {

ScriptedToolkit::ScriptedToolkit() { setToolkit(this); }

ScriptedToolkit::~ScriptedToolkit() {
    if (installedToolkit() == this) setToolkit(nullptr);
}

void ScriptedToolkit::onForm(const std::string& className, FormScript script) {
    formScripts_[className] = {std::move(script), ++scriptsSet_};
}

void ScriptedToolkit::onInputBox(InputScript script) { inputScript_ = std::move(script); }

void ScriptedToolkit::onMessage(std::function<void(const MessageBoxRequest&)> echo) { echo_ = std::move(echo); }

bool ScriptedToolkit::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return processEventsUntil(condition, timeout);
}

void ScriptedToolkit::runModal(Form& form) {
    throwIfFailed();
    record(formEntry(form));
    // A copy: the script may set other scripts, even its own, while it runs.
    const auto typed = typedScripts_.find(std::type_index(typeid(form)));
    const auto named = formScripts_.find(form.className());
    const SetScript* set = nullptr;
    if (typed != typedScripts_.end()) set = &typed->second;
    if (named != formScripts_.end() && (!set || named->second.order > set->order)) set = &named->second;
    if (!set) failNoAnswer(form);
    FormScript script = set->script;
    script(form);
    failIfLeftOpen(form);
}

// The script runs synchronously, so a hidden or unloaded form simply ends its show when the
// script returns; there is no window to take down.
void ScriptedToolkit::formHidden(Form&) {}

void ScriptedToolkit::messageBox(const MessageBoxRequest& request) {
    throwIfFailed();
    record(messageEntry(request));
    if (echo_) echo_(request);
}

std::string ScriptedToolkit::inputBox(const InputBoxRequest& request) {
    throwIfFailed();
    std::optional<std::string> answer;
    if (inputScript_) answer = inputScript_(request);
    if (!answer) failNoAnswer(request);
    record(inputEntry(request, *answer));
    return *answer;
}

void ScriptedToolkit::doEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace durv::ui
