// The headless toolkit backend. A modal show hands the form to a script, a stand-in for the
// user that reads and acts on the controls by name (Form::control<...>(name).userPick,
// userType, userKeyPress, userClick, Form::userClose) and may wait for the form to change.
// Message boxes are answered with their only button; input boxes by the script. Everything
// shown goes into a transcript. A window or input box the script has no answer for, or a
// window the script leaves open, fails with ScriptError describing what was shown, so that
// nothing ever hangs.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/form.h"
#include "toolkit/toolkit.h"

namespace durv::ui {

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TranscriptEntry {
    enum class Kind { Form, Message, Input };
    Kind kind;
    std::string title;   // form: its class name and caption as "frmX: caption"; boxes: title
    std::string text;    // message: prompt; input: prompt
    Icon icon = Icon::None;
    std::string answer;  // input: the answer given
    bool operator==(const TranscriptEntry&) const = default;
};

// One line per entry, CR and LF written as \r and \n:
//   form frmDURVLayers "DURV Data Retrieval"
//   message "Title" information: text
//   input "Title": prompt [default] -> answer
std::string transcriptLine(const TranscriptEntry& entry);

class ScriptedToolkit : public IToolkit {
public:
    using FormScript = std::function<void(Form&)>;
    using InputScript = std::function<std::optional<std::string>(const InputBoxRequest&)>;

    ScriptedToolkit();
    ~ScriptedToolkit() override;

    // The script for every modal show of a form class (by className()). A script that
    // returns while its form is still shown makes the show fail with ScriptError, unless
    // the script waited for the form itself.
    void onForm(const std::string& className, FormScript script);
    // The answer to input boxes; std::nullopt means "no answer" (ScriptError).
    void onInputBox(InputScript script);
    // Called with every message box as it is shown (the command line prints them).
    void onMessage(std::function<void(const MessageBoxRequest&)> echo);

    // Processes events until the condition holds or the timeout passes; true if it holds.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

    const std::vector<TranscriptEntry>& transcript() const { return transcript_; }
    std::vector<std::string> transcriptLines() const;
    void clearTranscript() { transcript_.clear(); }

    void runModal(Form& form) override;
    void formHidden(Form& form) override;
    void formUnloading(Form& form) override;
    void messageBox(const MessageBoxRequest& request) override;
    std::string inputBox(const InputBoxRequest& request) override;
    void doEvents() override;

private:
    std::map<std::string, FormScript> formScripts_;
    InputScript inputScript_;
    std::function<void(const MessageBoxRequest&)> echo_;
    std::vector<TranscriptEntry> transcript_;
};

}  // namespace durv::ui
