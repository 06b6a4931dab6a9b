// Progress dialog, cancel tracker and mouse cursor on Qt Widgets.
#include "platform/qtwidgets/qt_progress.h"

#include <QApplication>
#include <QCursor>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>
#include <limits>

#include "platform/qtwidgets/dialog_hints.h"

namespace durv::platform::qtwidgets {

namespace {
// Held in 64 bits so that the scale in setRange is computed without narrowing.
constexpr std::int64_t kBarMaximum = std::numeric_limits<int>::max();
}

bool QtCancelTracker::continues() {
    if (!cancelled_ && QCoreApplication::instance()) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastEvents_ >= kEventInterval) {
            // Stamped before the events run, so a handler that asks the tracker again does not at
            // once process events a second time.
            lastEvents_ = now;
            QCoreApplication::processEvents();
        }
    }
    // Read after processEvents, which may have run the cancel button's handler. A cancel therefore
    // counts in the same call, and once set it stays set.
    return !cancelled_;
}

QtProgressDialog::QtProgressDialog(ICancelTracker& tracker, QWidget* owner)
    : dialog_(std::make_unique<QProgressDialog>()),
      owner_(owner),
      cancelButton_(new QPushButton(QObject::tr("Cancel"))) {
    dialog_->setCancelButton(cancelButton_);  // the dialog owns it
    setFixedDialogHints(*dialog_);
    dialog_->setWindowModality(Qt::ApplicationModal);
    // Shown and hidden only when told: no automatic show after a delay, no reset or close
    // at the maximum.
    dialog_->setMinimumDuration(std::numeric_limits<int>::max());
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    // Stops the timer the dialog starts on construction. It also resets the bar, so range and
    // value are set afterwards.
    dialog_->reset();
    dialog_->setRange(0, 100);
    dialog_->setValue(0);
    // The tracker is captured by reference and must outlive this dialog.
    QObject::connect(dialog_.get(), &QProgressDialog::canceled, dialog_.get(), [&tracker] { tracker.cancel(); });
    dialog_->hide();
}

QtProgressDialog::~QtProgressDialog() = default;

int QtProgressDialog::barValue(std::int64_t position) const {
    // The clamp needs minimum_ <= maximum_, which setRange ensures.
    position = std::clamp(position, minimum_, maximum_);
    return static_cast<int>((position - minimum_) / scale_);
}

void QtProgressDialog::setRange(std::int64_t minimum, std::int64_t maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    // The smallest steps that keep the bar within int. A range of 100 gives scale 1; one of
    // 5,000,000,000 gives 2 + 1 = 3, and the bar ends at 1,666,666,666.
    scale_ = (maximum_ - minimum_) / kBarMaximum + 1;
    dialog_->setRange(0, barValue(maximum_));
    position_ = dialog_->value();
}

void QtProgressDialog::setPosition(std::int64_t position) {
    // Kept even when the bar is not redrawn, so show() can bring the bar up to date.
    position_ = barValue(position);
    if (position_ == dialog_->value()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDrawn_ >= kQtProgressInterval || position_ == dialog_->minimum() || position_ == dialog_->maximum()) {
        // Stamped before setValue, which can process events on a modal dialog and so lead back
        // here.
        lastDrawn_ = now;
        dialog_->setValue(position_);
    }
}

void QtProgressDialog::setCancelEnabled(bool enabled) { cancelButton_->setEnabled(enabled); }

void QtProgressDialog::setTitle(const std::string& title) { dialog_->setWindowTitle(QString::fromStdString(title)); }

void QtProgressDialog::setDescription(const std::string& description) {
    dialog_->setLabelText(QString::fromStdString(description));
}

void QtProgressDialog::show() {
    if (owner_) {
        // The size must be settled before the move, as centring uses it. owner_ turns null if the
        // owner is destroyed, and the dialog is then not moved.
        dialog_->adjustSize();
        dialog_->move(owner_->frameGeometry().center() - dialog_->rect().center());
    }
    dialog_->setValue(position_);
    dialog_->show();
}

void QtProgressDialog::hide() { dialog_->hide(); }

QtMouseCursor::~QtMouseCursor() {
    if (overriding_) QGuiApplication::restoreOverrideCursor();
}

// Qt keeps override cursors on a stack. overriding_ ensures at most one entry of ours is on it, so
// repeated wait requests still need a single restore, made here or in the destructor.
void QtMouseCursor::setCursor(int id) {
    if (id == esriCursorWait) {
        if (overriding_)
            QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        overriding_ = true;
    } else if (overriding_) {
        QGuiApplication::restoreOverrideCursor();
        overriding_ = false;
    }
}

void installQtHostServices() {
    auto& services = hostServices();
    // Each factory call makes a new object that belongs to the caller.
    services.cancelTracker = [] { return std::make_unique<QtCancelTracker>(); };
    services.progressDialog = [](ICancelTracker& tracker, WindowHandle owner) -> std::unique_ptr<IProgressDialog> {
        return std::make_unique<QtProgressDialog>(tracker, static_cast<QWidget*>(owner));
    };
    services.mouseCursor = [] { return std::make_unique<QtMouseCursor>(); };
}

}  // namespace durv::platform::qtwidgets
