// Progress and cancel tracking over a gage's lines.
#include "timeseries/line_progress.h"

#include "runstate/modGlobals.h"

namespace durv {

// Joins a cancel tracker and an optional dialog for one pass over lines. createTracker() has to
// come first, because createDialog() and goOn() dereference the tracker, while show() does nothing
// without a dialog. goOn() keeps its latest answer, and finish() turns a kept false into the
// shared g_blnCancel, which it never clears.
void LineProgress::createTracker() { tracker_ = newCancelTracker(); }

void LineProgress::createDialog(const IApplication& app, const std::string& title, std::int64_t count) {
    count_ = count;
    dialog_ = newProgressDialog(*tracker_, app.mainWindow());
    dialog_->setRange(0, count);
    dialog_->setPosition(0);
    dialog_->setAnimation(0);
    dialog_->setCancelEnabled(true);
    dialog_->setTitle(title);
    if (count > 0) dialog_->show();
}

void LineProgress::show(std::string_view what, std::int64_t position) {
    if (!dialog_) return;
    dialog_->setPosition(position);
    std::string description(what);
    description += std::to_string(position) + " of " + std::to_string(count_);
    dialog_->setDescription(description);
}

bool LineProgress::goOn() {
    goOn_ = tracker_->continues();
    return goOn_;
}

void LineProgress::finish() {
    if (!goOn_) g_blnCancel = true;  // first: a failing dialog must not lose the user's cancel
    if (dialog_) dialog_->hide();
    // The dialog was made with the tracker, so it is released before it.
    dialog_.reset();
    tracker_.reset();
}

}  // namespace durv
