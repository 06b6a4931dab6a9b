// The desktop's dialog toolkit backend on Qt Widgets: a fixed-size QDialog per loaded form,
// each modal show in its own QEventLoop, QMessageBox and QInputDialog for the boxes.
//
// Modal shows nest: a handler that runs inside one show may show another form, and that one
// may unload the first. A window whose form unloads disappears at once, but the QDialog and
// its widgets are destroyed only after every modal show that runs it has returned, so that no
// handler ever returns into a destroyed widget.
//
// The desktop program makes one QtToolkit after its QApplication (it installs itself) and
// calls installQtHostServices() (qt_progress.h). Tests watch the windows and
// boxes through an observer (see qt_test_driver.h).
#pragma once

#include <QDialog>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/form.h"
#include "toolkit/toolkit.h"

class QEventLoop;
class QInputDialog;
class QMessageBox;

namespace durv::platform::qtwidgets {

class FormWindow;

// Told of every window and box as it appears, before its modal loop runs. To act inside the
// loop, post the work (QTimer::singleShot(0, &window, ...)) and run it through
// QtToolkit::runUserAction. An exception thrown by these calls ends the show or box before
// its loop runs, and the show or box throws it.
class QtToolkitObserver {
public:
    virtual ~QtToolkitObserver() = default;
    virtual void formShown(ui::Form& form, QDialog& window) = 0;
    virtual void messageBoxShown(const ui::MessageBoxRequest& request, QMessageBox& box) = 0;
    virtual void inputBoxShown(const ui::InputBoxRequest& request, QInputDialog& box) = 0;
    // The input box has been answered (the empty text when cancelled).
    virtual void inputBoxAnswered(const ui::InputBoxRequest& request, const std::string& answer) = 0;
};

class QtToolkit : public ui::IToolkit {
public:
    // Needs a QApplication; installs itself (setToolkit) while it lives.
    QtToolkit();
    ~QtToolkit() override;
    QtToolkit(const QtToolkit&) = delete;
    QtToolkit& operator=(const QtToolkit&) = delete;

    void setObserver(QtToolkitObserver* observer) { observer_ = observer; }

    // The window of a form while it has one (from its first show until it unloads).
    QDialog* window(const ui::Form& form) const;
    // The widget of a form's control (object name = control name), nullptr when none.
    QWidget* widget(const ui::Form& form, const std::string& controlName) const;
    // The visible window of the innermost modal show, nullptr when none: the owner of boxes.
    QWidget* activeWindow() const;

    // Runs a user action (a click, a key, a pick, typing, the close box, a test script) from
    // inside a modal loop. What it throws ends the innermost modal show, which then throws
    // it, because an exception must not pass through Qt's event loop.
    void runUserAction(const std::function<void()>& action);
    // For the form windows: the windows this toolkit made, and the dialog of a form whose
    // window goes away. Windows still there when the toolkit goes are taken down with it.
    void adopt(FormWindow& window) { windows_.push_back(&window); }
    void disown(FormWindow& window);
    void retire(const ui::Form& form, std::unique_ptr<QDialog> dialog);

    void runModal(ui::Form& form) override;
    void formHidden(ui::Form& form) override;
    void messageBox(const ui::MessageBoxRequest& request) override;
    std::string inputBox(const ui::InputBoxRequest& request) override;
    void doEvents() override;

private:
    struct Frame {
        ui::Form* form;
        QEventLoop* loop;
    };
    struct Retired {
        std::unique_ptr<QDialog> dialog;
        std::size_t depth;  // destroyed once fewer shows than this are running
    };

    void destroyRetired();
    // Runs a call whose exception must not leave it: the exception is kept for the show or
    // box to rethrow, and end() ends that show or box.
    template <class Call, class End>
    void guarded(Call call, End end);
    void rethrowPending();

    FormWindow* windowOf(const ui::Form& form) const;

    QtToolkitObserver* observer_ = nullptr;
    std::vector<FormWindow*> windows_;
    std::vector<Frame> frames_;
    std::vector<Retired> retired_;
    std::exception_ptr pending_;
};

}  // namespace durv::platform::qtwidgets
