// A push button that Enter or Return presses while it has the focus, as Space does, without
// being a default button: no button takes Enter while another control has the focus (a text
// box or list handles Enter itself).
#pragma once

#include <QKeyEvent>
#include <QPushButton>

namespace durv::platform::qtwidgets {

class EnterButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat() &&
            (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

}  // namespace durv::platform::qtwidgets
