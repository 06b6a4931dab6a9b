// Windows that open inside the screen: the part of the screen a window may take (the
// available geometry of the screen it opens on, without panels and docks), a size that fits
// it with the window manager's frame, and a place inside it over the window's owner.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace durv::platform::qtwidgets {

// The screen a window opens on: its owner's, else the one it is on, else the primary one.
QScreen* screenFor(const QWidget& window, const QWidget* owner);
// The available geometry of that screen.
QRect availableArea(const QWidget& window, const QWidget* owner);
// The room the window manager's frame takes around the window: measured once the window has
// been managed, assumed (a title bar and thin borders) before.
QMargins frameAround(const QWidget& window);
// The largest size not above `wanted` whose frame fits the area.
QSize fittedSize(QSize wanted, const QRect& area, const QMargins& frame);
// Whether the window's frame, at that client geometry, lies inside the area.
bool fitsInside(const QRect& geometry, const QRect& area, const QMargins& frame);

// Gives the window a size that fits its screen (not above `wanted`) and puts it centred over
// its owner, or in the middle of the screen without one, inside the available area.
void openOnScreen(QWidget& window, QSize wanted, const QWidget* owner);
// Puts a window of the size it has centred over its owner (or the screen), moved inside the
// available area; a window larger than the area is made smaller where it may be.
void placeOnScreen(QWidget& window, const QWidget* owner);

}  // namespace durv::platform::qtwidgets
