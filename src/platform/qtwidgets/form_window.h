// The Qt window of one loaded form: a fixed-size QDialog whose child widgets are built from
// the form's controls (object name = control name) and bound both ways. Model changes
// update the widgets through the controls' observers; the user's actions on the widgets go
// to the controls' user* calls, so events fire exactly as in the scripted backend. The close
// box unloads the form without any button handler.
#pragma once

#include <QDialog>
#include <QMetaObject>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/form.h"

class QWidget;

namespace durv::platform::qtwidgets {

class FormWindow;
class QtToolkit;

// The property of a label's widget that holds its whole caption, which it may show shortened.
inline constexpr const char* kCaptionProperty = "durvCaption";

// The dialog itself: the close box and Escape unload the form; Enter is no dialog's own key
// (the forms handle keys in their text boxes; Enter on a focused button presses it).
class FormDialog : public QDialog {
public:
    explicit FormDialog(FormWindow* window) : window_(window) {}
    void detach() { window_ = nullptr; }
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FormWindow* window_;
};

class FormWindow : public ui::FormView {
public:
    // Builds the dialog for a loaded form. The toolkit runs the user's actions (catching what
    // they throw) and takes the dialog when the view goes away, keeping it alive until no
    // event of it can be on the stack.
    FormWindow(ui::Form& form, QtToolkit& toolkit);
    ~FormWindow() override;

    ui::Form& form() const { return form_; }
    // False once its toolkit has gone: the window is gone too, and the form needs a new one.
    bool belongsTo(const QtToolkit& toolkit) const { return toolkit_ == &toolkit; }
    // The toolkit goes away: the window goes now.
    void orphan();
    QDialog& dialog() const { return *dialog_; }
    // The widget of a control, nullptr when there is none of that name.
    QWidget* widget(const std::string& controlName) const;

    // Gives the keyboard focus to the first control in tab order that can take it.
    void focusFirst();

    // The close box: the form unloads.
    void closedByUser();

    void captionChanged() override;
    void enabledChanged() override;

private:
    struct Binding {
        ui::Control* control;
        QWidget* widget;
    };

    QWidget* build(ui::Control& control);
    // Unbinds the controls and hides the window; returns the dialog to be destroyed.
    std::unique_ptr<FormDialog> takeDown();
    void sync(const Binding& binding);
    // The controls that take the focus, by tab index.
    std::vector<const Binding*> tabOrder() const;
    void updateTabOrder();

    ui::Form& form_;
    QtToolkit* toolkit_;
    std::unique_ptr<FormDialog> dialog_;
    std::vector<Binding> bindings_;
    std::vector<QMetaObject::Connection> connections_;
    std::vector<class KeyPressRelay*> relays_;  // children of the dialog
};

}  // namespace durv::platform::qtwidgets
