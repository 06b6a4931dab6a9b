// Drives the Qt Widgets toolkit backend in tests (run them with QT_QPA_PLATFORM=offscreen),
// the way the scripted backend is driven: a script per form class runs when the form's
// window is shown, inside its modal loop, and acts on the real widgets, found by object name
// (= control name). Message boxes are answered with OK, input boxes with the answers set in
// advance (setNextAnswer, in order), so that a test never blocks: a window or input box
// without an answer, or a window its script leaves open, ends with ScriptError describing
// what was shown, as in the scripted backend. The driver keeps the same transcript, and its
// failures stick the same way (toolkit/script_record.h).
//
//   QApplication app(argc, argv);          // once per test program, on the stack in its main
//   QtToolkit toolkit;
//   QtTestDriver driver(toolkit);
//   driver.onForm<frmDURVinputs>([&](frmDURVinputs& form, QDialog& window) {
//       QtTestDriver::saveScreenshot(window, artifactsDir() / "frmDURVinputs.png");
//       EXPECT_THAT(layoutProblems(form, window), IsEmpty());
//       QtTestDriver::type(window, form.txtBYear, "2000");
//       QtTestDriver::click(window, form.cmdOK);  // its handler hides or unloads the form
//   });
//   driver.setNextAnswer("Potomac");           // the next input box
//   form<frmDURVinputs>().showModal();         // or whatever shows it
//   EXPECT_EQ(driver.transcriptLines(), expected);
//
// A script that waits for its window to change by itself (the download window completes on
// its own) calls waitUntil, which keeps the events flowing.
#pragma once

#include <QDialog>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/qtwidgets/qt_toolkit.h"
#include "platform/scripted/form_scripts.h"
#include "toolkit/control.h"
#include "toolkit/form.h"
#include "toolkit/script_record.h"

namespace durv::platform::qtwidgets {

class QtTestDriver : public QtToolkitObserver, public ui::ScriptRecord {
public:
    using FormScript = std::function<void(ui::Form& form, QDialog& window)>;

    // Watches the toolkit while it lives.
    explicit QtTestDriver(QtToolkit& toolkit);
    ~QtTestDriver() override;
    QtTestDriver(const QtTestDriver&) = delete;
    QtTestDriver& operator=(const QtTestDriver&) = delete;

    // The script for every show of a form class (by className()).
    void onForm(const std::string& className, FormScript script);
    // The same for the form type F, whose script takes the form as an F and names its
    // controls by member. Of a script for the type and one for its class name, the one set
    // last holds.
    template <class F, class Script>
    void onForm(Script script) {
        onFormOfType(std::type_index(typeid(F)), [script = std::move(script)](ui::Form& form, QDialog& window) {
            script(static_cast<F&>(form), window);
        });
    }
    // The same for the form type `type`, the script taking the form as a Form.
    void onFormOfType(std::type_index type, FormScript script);
    // The answer to the next input box that has none yet: a text, or cancel (the empty text).
    void setNextAnswer(std::string answer);
    void setNextAnswerCancel();
    // Called with every message box while it is on the screen, before it is answered.
    void onMessageBox(std::function<void(const ui::MessageBoxRequest&, QMessageBox&)> hook);

    // Processes events until the condition holds or the timeout passes; true if it holds.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

    // The user's actions on a window's widgets. Each throws ScriptError when the window has
    // no widget of that name and kind.
    static void click(QDialog& window, const std::string& name);  // a mouse click on a button
    // Replaces a text box's text key by key, as a user selecting all and typing does (the
    // empty text is a Backspace over the selection).
    static void type(QDialog& window, const std::string& name, const std::string& text);
    static void pressKey(QDialog& window, const std::string& name, int keyAscii);
    // Opens a list and clicks the first entry of that text.
    static void pick(QDialog& window, const std::string& name, const std::string& text);
    static void closeWindow(QDialog& window);  // the close box
    // What a control shows: a label's (whole) or button's caption, a text box's text, a list's pick.
    static std::string text(QDialog& window, const std::string& name);
    // The same, for the widget of a control of the window's form.
    static void click(QDialog& window, const ui::Control& control) { click(window, control.name()); }
    static void type(QDialog& window, const ui::Control& control, const std::string& text) {
        type(window, control.name(), text);
    }
    static void pressKey(QDialog& window, const ui::Control& control, int keyAscii) {
        pressKey(window, control.name(), keyAscii);
    }
    static void pick(QDialog& window, const ui::Control& control, const std::string& text) {
        pick(window, control.name(), text);
    }
    static std::string text(QDialog& window, const ui::Control& control) { return text(window, control.name()); }
    template <class W>
    static W& widget(QDialog& window, const ui::Control& control) {
        return widget<W>(window, control.name());
    }
    // The widget of a control; throws ScriptError when there is none of that kind.
    template <class W>
    static W& widget(QDialog& window, const std::string& name) {
        auto* w = window.findChild<W*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly);
        if (!w) throw ui::ScriptError("The window " + window.objectName().toStdString() + " has no " + name + " of that kind");
        return *w;
    }

    // Saves a picture of the window (QWidget::grab) as a PNG file; creates the folder.
    static void saveScreenshot(QWidget& window, const std::filesystem::path& file);

    void formShown(ui::Form& form, QDialog& window) override;
    void messageBoxShown(const ui::MessageBoxRequest& request, QMessageBox& box) override;
    void inputBoxShown(const ui::InputBoxRequest& request, QInputDialog& box) override;
    void inputBoxAnswered(const ui::InputBoxRequest& request, const std::string& answer) override;

private:
    QtToolkit& toolkit_;
    scripted::FormScripts<FormScript> scripts_;
    std::deque<std::optional<std::string>> answers_;  // nullopt: cancel
    std::function<void(const ui::MessageBoxRequest&, QMessageBox&)> messageHook_;
};

// What is wrong with a window's layout, one text per fault (empty when nothing is): a
// control that the client area cuts off, a control whose text does not fit it (labels break
// their text at their width), and controls that overlap, where a label counts only as far
// as its text reaches. Controls placed wholly outside the client area on purpose (an
// embedded area below it) are left out.
std::vector<std::string> layoutProblems(const ui::Form& form, const QDialog& window);

}  // namespace durv::platform::qtwidgets
