// What a program may watch of a retrieval run: each gage as it is done, the report, and a
// cancel. The command line prints progress lines and picks its exit status from the report;
// the desktop notes a cancel in its status bar.
#pragma once

#include <cstdint>
#include <string>

#include "command/gage_progress.h"
#include "command/run_report.h"

namespace durv {

// A run that visited gages and then was cancelled: the rows it wrote stay in the table.
struct RunCancelled {
    std::int64_t rowsKept = 0;
    std::string table;        // the time series table's name
    std::string geodatabase;  // the geodatabase's file
    // Not the user's cancel: the table's database could not be reached after a gage failed,
    // and the run ended there, leaving `notVisited` gages unvisited.
    std::string unreachable;
    std::int64_t notVisited = 0;
};

class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void gageDone(const GageProgress&) {}
    // Just before the report's message box is shown.
    virtual void reportShowing(const RunReport&) {}
    // The run was cancelled (Cancel All Gages, a progress dialog's Cancel) after its dialogs, or
    // ended early because its database could not be reached.
    virtual void runCancelled(const RunCancelled&) {}
    // A dry run: the request the gage's download would send.
    virtual void requestPlanned(const GageProgress&, const std::string& /*url*/) {}
    // What the run found out about the data service before the first gage, one line each.
    virtual void serviceFound(const std::string& /*line*/) {}
};

}  // namespace durv
