// The progress dialog and cancel tracker of one pass over a gage's lines (reading the page,
// writing the rows): the dialog exists only when an application owns it, and the tracker's
// last answer tells at the end whether the user cancelled the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gis/host.h"

namespace durv {

class LineProgress {
public:
    void createTracker();
    // For the application's main window: range 0 to count, position 0, animation 0, cancel
    // button enabled, the title; shown only when there is a line.
    void createDialog(const IApplication& app, const std::string& title, std::int64_t count);
    // When there is a dialog: the position, and the description "<what><position> of <count>".
    void show(std::string_view what, std::int64_t position);
    // Asks the cancel tracker whether to go on; the answer is kept for finish().
    bool goOn();
    // Sets g_blnCancel when the last answer was to stop, then hides and releases the dialog
    // and the tracker.
    void finish();

private:
    std::unique_ptr<ICancelTracker> tracker_;
    std::unique_ptr<IProgressDialog> dialog_;
    std::int64_t count_ = 0;
    bool goOn_ = true;
};

}  // namespace durv
