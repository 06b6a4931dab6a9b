// The window hints of a dialog that keeps one size (the forms' windows, message and input
// boxes, progress dialogs): a title bar with a close box and no minimise or maximise
// button, which a window manager would otherwise add.
#pragma once

class QWidget;

namespace durv::platform::qtwidgets {

void setFixedDialogHints(QWidget& dialog);

}  // namespace durv::platform::qtwidgets
