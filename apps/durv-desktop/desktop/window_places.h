// Where the desktop's windows open: inside the available area of the screen they open on, at
// a size that fits it, and where the user last left them on that screen (kept per window and
// per screen in the desktop's settings, restored only where it still fits), maximised again
// when it was left maximised.
#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace durv::desktop {

// Sizes and places the window (named for the settings, as "attributeTable") before it is
// shown, and keeps its size and place whenever it is hidden or closed. A window left maximised
// opens maximised, and its normal size and place are kept for when it is restored.
void placeWindow(QWidget& window, const QString& name, QSize wanted, const QWidget* owner);

}  // namespace durv::desktop
