// The dialog toolkit's backend interface: modal shows, message boxes, the input box and the
// yield. The scripted backend (command line, tests) and the Qt Widgets backend (desktop)
// implement it; programs install one with setToolkit.
#pragma once

#include <optional>
#include <string>

namespace durv::ui {

class Form;

enum class Icon { None, Information, Exclamation };

// The title of message and input boxes that have none of their own.
inline constexpr const char* kApplicationTitle = "DURV";
// The title a box shows: its own, or the application's when it has none.
inline std::string shownTitle(const std::string& title) { return title.empty() ? kApplicationTitle : title; }

struct MessageBoxRequest {
    std::string prompt;
    std::string title;  // empty: no title of its own (the application's name is shown)
    Icon icon = Icon::None;
    // More for a user who asks for it (a window system shows it behind "Show Details...");
    // empty: none. Lines end with CR LF.
    std::string details = {};
};

struct InputBoxRequest {
    std::string prompt;
    std::string title;  // empty: no title of its own
    std::string defaultText;
};

class IToolkit {
public:
    virtual ~IToolkit() = default;
    // Shows a loaded form modally; returns when the form is no longer shown or loaded.
    virtual void runModal(Form& form) = 0;
    // The form was hidden or unloaded while shown: its modal show must end. (An unloading
    // form's window goes with its view.)
    virtual void formHidden(Form& form) = 0;
    // A message box with an OK button only.
    virtual void messageBox(const MessageBoxRequest& request) = 0;
    // The answer, or the empty text when the user cancelled.
    virtual std::string inputBox(const InputBoxRequest& request) = 0;
    // Processes the pending events once.
    virtual void doEvents() = 0;
};

// The installed backend; throws HostError (91) when there is none.
IToolkit& toolkit();
void setToolkit(IToolkit* toolkit);
// The installed backend, nullptr when there is none.
IToolkit* installedToolkit();

// Conveniences that read like the original's calls.
void MsgBox(const std::string& prompt, Icon icon = Icon::None, const std::string& title = {});
void MsgBox(const MessageBoxRequest& request);
std::string InputBox(const std::string& prompt, const std::string& title = {}, const std::string& defaultText = {});
void DoEvents();

}  // namespace durv::ui
