// The fixed-size dialogs' window hints.
#include "platform/qtwidgets/dialog_hints.h"

#include <QWidget>

namespace durv::platform::qtwidgets {

// Replaces the dialog's window flags with a fixed set; Qt hides a visible widget on this, so call
// it before show().
void setFixedDialogHints(QWidget& dialog) {
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint);
}

}  // namespace durv::platform::qtwidgets
