// Where the desktop's windows open, and where they were left.
#include "desktop/window_places.h"

#include <QEvent>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include "platform/qtwidgets/screen_fit.h"

namespace durv::desktop {

namespace {

namespace fit = platform::qtwidgets;

// The settings key of a window on a screen, in a group ("windows" for its place, "maximised"
// for whether it was left so): the screen by name and size, since the same name may stand for
// another monitor tomorrow.
QString settingsKey(const char* group, const QString& name, const QScreen* screen) {
    const QString where =
        screen ? QString("%1 %2x%3").arg(screen->name()).arg(screen->size().width()).arg(screen->size().height())
               : QString("none");
    return QString("%1/%2/%3").arg(QLatin1String(group), name, QString(where).replace('/', '_'));
}

QString placeKey(const QString& name, const QScreen* screen) { return settingsKey("windows", name, screen); }
QString maximisedKey(const QString& name, const QScreen* screen) { return settingsKey("maximised", name, screen); }

// Keeps the window's geometry (its normal one while maximised) and whether it was maximised
// when it is hidden or closed; a minimised or full-screen window keeps what was there.
class PlaceKeeper : public QObject {
public:
    PlaceKeeper(QWidget& window, QString name) : QObject(&window), window_(window), name_(std::move(name)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close) &&
            window_.isVisible() && !window_.isMinimized() && !window_.isFullScreen()) {
            QSettings settings;
            const bool maximised = window_.isMaximized();
            const QRect normal = maximised ? window_.normalGeometry() : window_.geometry();
            if (normal.isValid()) settings.setValue(placeKey(name_, window_.screen()), normal);
            settings.setValue(maximisedKey(name_, window_.screen()), maximised);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& window_;
    QString name_;
};

}  // namespace

void placeWindow(QWidget& window, const QString& name, QSize wanted, const QWidget* owner) {
    QScreen* screen = fit::screenFor(window, owner);
    const QRect area = fit::availableArea(window, owner);
    const QRect kept = QSettings().value(placeKey(name, screen)).toRect();
    if (kept.isValid() && fit::fitsInside(kept, area, fit::frameAround(window)))
        window.setGeometry(kept);
    else
        fit::openOnScreen(window, wanted, owner);
    if (QSettings().value(maximisedKey(name, screen), false).toBool())
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    new PlaceKeeper(window, name);  // a child of the window
}

}  // namespace durv::desktop
