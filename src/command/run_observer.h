// What a program may watch of a retrieval run: each gage as it is done, and the report.
// The desktop watches nothing; the command line prints progress lines and picks its exit
// status from the report.
#pragma once

#include <cstdint>
#include <string>

#include "command/run_report.h"

namespace durv {

enum class GageOutcome {
    Skipped,         // the site number or the feature ID is Null
    Written,         // rows written without an error
    DownloadFailed,  // the page was not captured: listed in the report's failed gages
    NoDataLines,     // the page held no data lines: listed likewise
    WriteFailed,     // the population failed after some rows: listed likewise
    EndRun,          // the run ends at this gage (cancel, table error, empty type answer)
};

inline bool isFailure(GageOutcome outcome) {
    return outcome == GageOutcome::DownloadFailed || outcome == GageOutcome::NoDataLines ||
           outcome == GageOutcome::WriteFailed;
}

struct GageProgress {
    std::int64_t position = 0;  // 1-based, in the cursor's order
    std::int64_t count = 0;     // features to visit
    std::string siteNumber;     // zero-filled; empty for a skipped feature
    GageOutcome outcome = GageOutcome::Skipped;
    std::int64_t rows = 0;      // data lines that went to the table
    std::string failure;        // why the page was not downloaded, when the window says
};

class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void gageDone(const GageProgress&) {}
    // Just before the report's message box is shown.
    virtual void reportShowing(const RunReport&) {}
};

}  // namespace durv
