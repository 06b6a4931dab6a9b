// The two toolkit backends behind one face, so that each lifecycle test runs through both:
// the scripted backend acting on the controls, and the Qt Widgets backend acting on the real
// widgets of real windows (offscreen).
#pragma once

#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual void onForm(const std::string& className, std::function<void(User&)> script) = 0;
    virtual void setNextAnswer(std::string answer) = 0;
    virtual std::vector<std::string> transcriptLines() const = 0;
};

enum class BackendKind { Scripted, QtWidgets };
std::string backendName(BackendKind kind);
std::unique_ptr<Backend> makeBackend(BackendKind kind);

}  // namespace durv::test
