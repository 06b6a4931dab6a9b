// The headless toolkit backend: scripts in place of the user, a transcript of what was shown.
#include "platform/scripted/scripted_toolkit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace durv::ui {

namespace {
// While waiting, the condition is checked again at least this often, even when no event comes.
constexpr std::chrono::milliseconds kWaitHeartbeat{10};
}  // namespace

ScriptedToolkit::ScriptedToolkit() { setToolkit(this); }

ScriptedToolkit::~ScriptedToolkit() {
    if (installedToolkit() == this) setToolkit(nullptr);
}

void ScriptedToolkit::onForm(const std::string& className, FormScript script) {
    formScripts_[className] = std::move(script);
}

void ScriptedToolkit::onInputBox(InputScript script) { inputScript_ = std::move(script); }

void ScriptedToolkit::onMessage(std::function<void(const MessageBoxRequest&)> echo) { echo_ = std::move(echo); }

bool ScriptedToolkit::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    if (condition()) return true;
    if (!QCoreApplication::instance()) return false;  // without an event loop nothing can change
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QTimer heartbeat;
    heartbeat.start(kWaitHeartbeat);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

std::vector<std::string> ScriptedToolkit::transcriptLines() const { return ui::transcriptLines(transcript_); }

void ScriptedToolkit::fail(std::string description) {
    if (!failure_) failure_ = description;
    throw ScriptError(std::move(description));
}

void ScriptedToolkit::throwIfFailed() const {
    if (failure_) throw ScriptError(*failure_);
}

void ScriptedToolkit::runModal(Form& form) {
    throwIfFailed();
    transcript_.push_back(formEntry(form));
    auto it = formScripts_.find(form.className());
    if (it == formScripts_.end()) fail("The script has no answer for the window " + describeForm(form));
    // A copy: the script may set other scripts, even its own, while it runs.
    FormScript script = it->second;
    script(form);
    if (form.isShown()) fail("The script left the window open: " + describeForm(form));
}

// The script runs synchronously, so a hidden or unloaded form simply ends its show when the
// script returns; there is no window to take down.
void ScriptedToolkit::formHidden(Form&) {}

void ScriptedToolkit::messageBox(const MessageBoxRequest& request) {
    throwIfFailed();
    transcript_.push_back(messageEntry(request));
    if (echo_) echo_(request);
}

std::string ScriptedToolkit::inputBox(const InputBoxRequest& request) {
    throwIfFailed();
    std::optional<std::string> answer;
    if (inputScript_) answer = inputScript_(request);
    if (!answer)
        fail("The script has no answer for the input box \"" + shownTitle(request.title) + "\": " + request.prompt +
             " [" + request.defaultText + "]");
    transcript_.push_back(inputEntry(request, *answer));
    return *answer;
}

void ScriptedToolkit::doEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace durv::ui
