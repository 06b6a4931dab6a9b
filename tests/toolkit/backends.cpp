// The scripted and the Qt Widgets backend behind the tests' one face.
#include "backends.h"

#include <QComboBox>
#include <QLabel>

#include <stdexcept>

#include "platform/qtwidgets/qt_test_driver.h"
#include "platform/qtwidgets/qt_toolkit.h"
#include "platform/scripted/scripted_toolkit.h"
#include "toolkit/control.h"

namespace durv::test {

// Lets one test script drive either toolkit. makeBackend picks the backend, a test registers a
// script per form type, and when such a form is shown the backend wraps it in a User and runs the
// script on it. The scripted user calls the controls' own user actions, while the Qt user goes
// through the test driver to the widgets of the window. Both kinds need the QApplication to exist
// already, which this function looks up and otherwise reports as a logic error.
QApplication& application() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) throw std::logic_error("the test program's main makes the QApplication");
    return *app;
}

namespace {

class ScriptedUser : public User {
public:
    explicit ScriptedUser(ui::Form& form) : form_(form) {}
    ui::Form& form() override { return form_; }
    void click(const std::string& name) override { form_.control<ui::CommandButton>(name).userClick(); }
    // Works key by key: "Rio" gives key R with text "R", key i with text "Ri", then key o with
    // text "Rio", so three changes. An empty text has no key of its own and is played as a
    // backspace, key 8, that leaves the box empty.
    void type(const std::string& name, const std::string& text) override {
        auto& box = form_.control<ui::TextBox>(name);
        if (text.empty()) {
            box.userKeyPress(8);
            box.userType(text);
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Through unsigned char, so that a byte above 127 becomes a positive key code and not
            // a negative one.
            box.userKeyPress(static_cast<unsigned char>(text[i]));
            box.userType(text.substr(0, i + 1));
        }
    }
    // Sends the key press alone; the text of the box is not touched.
    void pressEnter(const std::string& name) override { form_.control<ui::TextBox>(name).userKeyPress(13); }
    void pick(const std::string& name, const std::string& text) override {
        if (!form_.control<ui::ComboBox>(name).userPick(text)) throw ui::ScriptError("no entry " + text);
    }
    void closeWindow() override { form_.userClose(); }
    std::string text(const std::string& name) override {
        ui::Control* control = form_.find(name);
        // A name that finds no control is treated as Embedded and ends in the default branch, so
        // the null pointer is not dereferenced. The casts rely on the kind matching the class.
        switch (control ? control->kind() : ui::ControlKind::Embedded) {
            case ui::ControlKind::Label: return static_cast<ui::Label*>(control)->caption();
            case ui::ControlKind::TextBox: return static_cast<ui::TextBox*>(control)->text();
            case ui::ControlKind::ComboBox: return static_cast<ui::ComboBox*>(control)->text();
            case ui::ControlKind::CommandButton: return static_cast<ui::CommandButton*>(control)->caption();
            default: throw ui::ScriptError("no text control " + name);
        }
    }

private:
    ui::Form& form_;
};

class ScriptedBackend : public Backend {
public:
    void onFormOfType(std::type_index type, std::function<void(User&)> script) override {
        toolkit_.onFormOfType(type, [script = std::move(script)](ui::Form& form) {
            // The user exists for this one show. A script must not keep a reference to it.
            ScriptedUser user(form);
            script(user);
        });
    }
    void setNextAnswer(std::string answer) override {
        // Answers queue up and are handed out in the order they were given.
        answers_.push_back(std::move(answer));
        toolkit_.onInputBox([this](const ui::InputBoxRequest&) -> std::optional<std::string> {
            // An empty optional says that no answer is left; it is not the same as an empty text
            // typed by the user.
            if (answers_.empty()) return std::nullopt;
            auto next = answers_.front();
            answers_.erase(answers_.begin());
            return next;
        });
    }
    std::vector<std::string> transcriptLines() const override { return toolkit_.transcriptLines(); }

private:
    platform::scripted::ScriptedToolkit toolkit_;
    std::vector<std::string> answers_;
};

class QtUser : public User {
public:
    // Holds references to the form and its window, so it is valid just while that window is being
    // shown.
    QtUser(ui::Form& form, QDialog& window) : form_(form), window_(window) {}
    ui::Form& form() override { return form_; }
    void click(const std::string& name) override { platform::qtwidgets::QtTestDriver::click(window_, name); }
    void type(const std::string& name, const std::string& text) override {
        platform::qtwidgets::QtTestDriver::type(window_, name, text);
    }
    void pressEnter(const std::string& name) override { platform::qtwidgets::QtTestDriver::pressKey(window_, name, 13); }
    void pick(const std::string& name, const std::string& text) override {
        platform::qtwidgets::QtTestDriver::pick(window_, name, text);
    }
    void closeWindow() override { platform::qtwidgets::QtTestDriver::closeWindow(window_); }
    std::string text(const std::string& name) override { return platform::qtwidgets::QtTestDriver::text(window_, name); }

private:
    ui::Form& form_;
    QDialog& window_;
};

class QtBackend : public Backend {
public:
    QtBackend() { application(); }
    void onFormOfType(std::type_index type, std::function<void(User&)> script) override {
        driver_.onFormOfType(type, [script = std::move(script)](ui::Form& form, QDialog& window) {
            QtUser user(form, window);
            script(user);
        });
    }
    void setNextAnswer(std::string answer) override { driver_.setNextAnswer(std::move(answer)); }
    std::vector<std::string> transcriptLines() const override { return driver_.transcriptLines(); }

private:
    // Declared before the driver, which is built on it and has to be destroyed first.
    platform::qtwidgets::QtToolkit toolkit_;
    platform::qtwidgets::QtTestDriver driver_{toolkit_};
};

}  // namespace

// Also used as a GoogleTest parameter name, which may contain only letters, digits and
// underscores.
std::string backendName(BackendKind kind) { return kind == BackendKind::Scripted ? "Scripted" : "QtWidgets"; }

std::unique_ptr<Backend> makeBackend(BackendKind kind) {
    // Asked for before anything is built: the members of QtBackend are constructed before its
    // constructor body runs, and Qt widgets need an application object.
    application();
    if (kind == BackendKind::Scripted) return std::make_unique<ScriptedBackend>();
    return std::make_unique<QtBackend>();
}

}  // namespace durv::test
