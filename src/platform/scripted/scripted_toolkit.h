// The headless toolkit backend. A modal show hands the form to a script, a stand-in for the
// user that reads and acts on the form's controls (userPick, userType, userKeyPress,
// userClick, Form::userClose) and may wait for the form to change.
// Message boxes are answered with their only button; input boxes by the script. Everything
// shown goes into a transcript. A window or input box the script has no answer for, or a
// window the script leaves open, fails with ScriptError describing what was shown, so that
// nothing ever hangs; the failure sticks (toolkit/script_record.h). The toolkit installs
// itself (setToolkit) while it lives. Transcript entries and their lines: toolkit/transcript.h.
//
//   ScriptedToolkit ui;
//   ui.onForm<frmAsk>([&](frmAsk& f) {
//       f.txtName.userType("Potomac");
//       f.cmdOK.userClick();                            // the handler hides the form
//   });
//   ui.onForm<frmSplash>([&](frmSplash& f) {            // completes by itself
//       ASSERT_TRUE(ui.waitUntil([&] { return !f.isShown(); }, std::chrono::seconds(5)));
//   });
//   ui.onInputBox([](const InputBoxRequest&) { return std::optional<std::string>("42"); });
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/scripted/form_scripts.h"
#include "toolkit/form.h"
#include "toolkit/script_record.h"
#include "toolkit/toolkit.h"

namespace durv::platform::scripted {

class ScriptedToolkit : public ui::IToolkit, public ui::ScriptRecord {
public:
    using FormScript = std::function<void(ui::Form&)>;
    using InputScript = std::function<std::optional<std::string>(const ui::InputBoxRequest&)>;

    ScriptedToolkit();
    ~ScriptedToolkit() override;
    ScriptedToolkit(const ScriptedToolkit&) = delete;
    ScriptedToolkit& operator=(const ScriptedToolkit&) = delete;

    // The script for every modal show of a form class (by className()), for forms a script
    // knows only by name. A script that returns while its form is still shown makes the show
    // fail with ScriptError, unless the script waited for the form itself.
    void onForm(const std::string& className, FormScript script);
    // The same for the form type F, whose script takes the form as an F and reaches its
    // controls by member: ui.onForm<frmAsk>([](frmAsk& f) { f.cmdOK.userClick(); }).
    // Of a script for the type and one for its class name, the one set last holds.
    template <class F, class Script>
    void onForm(Script script) {
        onFormOfType(std::type_index(typeid(F)),
                     [script = std::move(script)](ui::Form& form) { script(static_cast<F&>(form)); });
    }
    // The same for the form type `type`, the script taking the form as a Form.
    void onFormOfType(std::type_index type, FormScript script);
    // The answer to input boxes; std::nullopt means "no answer" (ScriptError).
    void onInputBox(InputScript script);
    // Called with every message box as it is shown (the command line prints them).
    void onMessage(std::function<void(const ui::MessageBoxRequest&)> echo);

    // Processes events until the condition holds or the timeout passes; true if it holds.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

    void runModal(ui::Form& form) override;
    void formHidden(ui::Form& form) override;
    void messageBox(const ui::MessageBoxRequest& request) override;
    std::string inputBox(const ui::InputBoxRequest& request) override;
    void doEvents() override;

private:
    FormScripts<FormScript> scripts_;
    InputScript inputScript_;
    std::function<void(const ui::MessageBoxRequest&)> echo_;
};

}  // namespace durv::platform::scripted
