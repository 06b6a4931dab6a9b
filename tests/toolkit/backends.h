// The two toolkit backends behind one face, so that each lifecycle test runs through both:
// the scripted backend acting on the controls, and the Qt Widgets backend acting on the real
// widgets of real windows (offscreen).
#pragma once

#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "toolkit/control.h"
#include "toolkit/form.h"

namespace durv::test {

// The one application object of the test program (made by its main).
QApplication& application();

// The user in front of one shown window.
class User {
public:
    virtual ~User() = default;
    virtual ui::Form& form() = 0;
    virtual void click(const std::string& name) = 0;
    // Selects the whole text and types the new one key by key.
    virtual void type(const std::string& name, const std::string& text) = 0;
    virtual void pressEnter(const std::string& name) = 0;
    virtual void pick(const std::string& name, const std::string& text) = 0;
    virtual void closeWindow() = 0;
    // What the control shows.
    virtual std::string text(const std::string& name) = 0;

    // The same, for a control of the shown form, named by member.
    void click(const ui::Control& control) { click(control.name()); }
    void type(const ui::Control& control, const std::string& text) { type(control.name(), text); }
    void pressEnter(const ui::Control& control) { pressEnter(control.name()); }
    void pick(const ui::Control& control, const std::string& text) { pick(control.name(), text); }
    std::string text(const ui::Control& control) { return text(control.name()); }
};

class Backend {
public:
    virtual ~Backend() = default;
    // The script for every show of the form type F, which acts on the form's controls by
    // member: backend.onForm<frmToolkitTest>([](User& user, frmToolkitTest& f) { user.click(f.cmdOK); }).
    template <class F, class Script>
    void onForm(Script script) {
        onFormOfType(std::type_index(typeid(F)),
                     [script = std::move(script)](User& user) { script(user, static_cast<F&>(user.form())); });
    }
    virtual void onFormOfType(std::type_index type, std::function<void(User&)> script) = 0;
    virtual void setNextAnswer(std::string answer) = 0;
    virtual std::vector<std::string> transcriptLines() const = 0;
};

enum class BackendKind { Scripted, QtWidgets };
std::string backendName(BackendKind kind);
std::unique_ptr<Backend> makeBackend(BackendKind kind);

}  // namespace durv::test
