// Windows that open inside the screen.
#include "platform/qtwidgets/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace durv::platform::qtwidgets {

namespace {

// A title bar and thin borders, as window managers draw them, before the window has a frame.
const QMargins kAssumedFrame(4, 30, 4, 4);

// The lower bound is applied last, so it wins when the length exceeds the room. With from 0 and
// room 1000, a length of 300 at 900 moves to 700, while a length of 1200 gives min(at, -200) and
// ends at 0, which keeps the left or top edge in view.
int clampInto(int at, int length, int from, int room) {
    return std::max(from, std::min(at, from + room - length));
}

}  // namespace

QScreen* screenFor(const QWidget& window, const QWidget* owner) {
    // The owner may be a child widget, so its top-level window is asked for the screen.
    if (owner && owner->window()->screen()) return owner->window()->screen();
    if (auto* own = window.screen()) return own;
    return QGuiApplication::primaryScreen();
}

QRect availableArea(const QWidget& window, const QWidget* owner) {
    auto* screen = screenFor(window, owner);
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 700);
}

QMargins frameAround(const QWidget& window) {
    const QRect frame = window.frameGeometry(), client = window.geometry();
    // Equal rectangles mean that no frame has been measured yet, so the assumed margins stand in.
    if (frame == client) return kAssumedFrame;
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

QSize fittedSize(QSize wanted, const QRect& area, const QMargins& frame) {
    // An area of 1024 by 700 with the assumed frame leaves 1016 by 666. A frame larger than the
    // area would make the room negative, hence the floor of one pixel each way.
    const QSize room = area.size().shrunkBy(frame);
    return wanted.boundedTo(room).expandedTo(QSize(1, 1));
}

bool fitsInside(const QRect& geometry, const QRect& area, const QMargins& frame) {
    return area.contains(geometry.marginsAdded(frame));
}

namespace {

void centreInside(QWidget& window, const QWidget* owner, const QRect& area, const QMargins& frame) {
    const QSize outer = window.size().grownBy(frame);
    const QPoint middle = owner ? owner->window()->frameGeometry().center() : area.center();
    const int x = clampInto(middle.x() - outer.width() / 2, outer.width(), area.left(), area.width());
    const int y = clampInto(middle.y() - outer.height() / 2, outer.height(), area.top(), area.height());
    // A top-level window's position is its frame's.
    window.move(x, y);
}

}  // namespace

void openOnScreen(QWidget& window, QSize wanted, const QWidget* owner) {
    const QRect area = availableArea(window, owner);
    const QMargins frame = frameAround(window);
    // The minimum size outranks the fit, so the window can still exceed the area. The resize comes
    // before the centring, which reads the window's new size.
    window.resize(fittedSize(wanted, area, frame).expandedTo(window.minimumSize()));
    centreInside(window, owner, area, frame);
}

void placeOnScreen(QWidget& window, const QWidget* owner) {
    const QRect area = availableArea(window, owner);
    const QMargins frame = frameAround(window);
    const QSize fitted = fittedSize(window.size(), area, frame).expandedTo(window.minimumSize());
    // A window whose minimum equals its maximum has a fixed size and is only moved.
    if (fitted != window.size() && window.minimumSize() != window.maximumSize()) window.resize(fitted);
    centreInside(window, owner, area, frame);
}

}  // namespace durv::platform::qtwidgets
