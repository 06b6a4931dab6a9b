// The GIS host's progress dialog and cancel tracker on Qt Widgets.
//
// The dialog is a QProgressDialog that appears and disappears only when told (show, hide;
// never by itself after a delay, never closing itself at the maximum). Its cancel button,
// its close box and Escape cancel the tracker it is bound to. The tracker's question
// (continues) processes pending events, so that the cancel button takes effect while the
// reader or the population runs; as it is asked once per line, it does so at most every
// 20 ms by a steady clock and is otherwise a single clock read. For the same reason the
// dialog passes positions on to its bar (which repaints at once) at most every 20 ms, and
// always the range's ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "gis/host.h"

class QProgressDialog;
class QPushButton;

namespace durv::platform::qtwidgets {

// How often the tracker processes events and the dialog redraws its bar, at most.
inline constexpr std::chrono::milliseconds kQtProgressInterval{20};

class QtCancelTracker : public ICancelTracker {
public:
    static constexpr std::chrono::milliseconds kEventInterval = kQtProgressInterval;

    bool continues() override;
    void cancel() override { cancelled_ = true; }

private:
    bool cancelled_ = false;
    std::chrono::steady_clock::time_point lastEvents_{};
};

class QtProgressDialog : public IProgressDialog {
public:
    // owner: the window the dialog stands over, nullptr for none. The dialog is a window of
    // its own (application modal), so that it never depends on the owner's lifetime.
    QtProgressDialog(ICancelTracker& tracker, QWidget* owner);
    ~QtProgressDialog() override;

    void setRange(std::int64_t minimum, std::int64_t maximum) override;
    void setPosition(std::int64_t position) override;
    // The host's animations (a spiral, a file transfer) have no Qt counterpart; the kind is
    // kept and the bar alone shows the progress.
    void setAnimation(int kind) override { animation_ = kind; }
    void setCancelEnabled(bool enabled) override;
    void setTitle(const std::string& title) override;
    void setDescription(const std::string& description) override;
    void show() override;
    void hide() override;

    int animation() const { return animation_; }
    QProgressDialog& dialog() const { return *dialog_; }

private:
    // The bar works in int; wider ranges are scaled down.
    int barValue(std::int64_t position) const;

    std::unique_ptr<QProgressDialog> dialog_;
    QPointer<QWidget> owner_;
    QPushButton* cancelButton_;  // owned by the dialog
    std::int64_t minimum_ = 0;
    std::int64_t maximum_ = 100;
    std::int64_t scale_ = 1;
    int position_ = 0;  // on the bar's scale; the bar may lag behind by up to the interval
    std::chrono::steady_clock::time_point lastDrawn_{};
    int animation_ = 0;
};

class QtMouseCursor : public IMouseCursor {
public:
    ~QtMouseCursor() override;
    // esriCursorWait shows the wait cursor over the whole application; any other
    // identifier restores the normal cursor.
    void setCursor(int id) override;

private:
    bool overriding_ = false;
};

// Makes these the host's progress dialogs, cancel trackers and mouse cursor
// (hostServices()). The owner handle given to a progress dialog is a QWidget*.
void installQtHostServices();

}  // namespace durv::platform::qtwidgets
