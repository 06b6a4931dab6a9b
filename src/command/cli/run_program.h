// `durv run`: the retrieval of the desktop command, run headless. setup (the constructor)
// only reads the options; run opens the map, answers the dialogs from the options, runs the
// command once and tells the outcome.
#pragma once

#include <ostream>

#include "command/cli/run_options.h"

namespace durv::cli {

// The exit statuses of `durv run`.
enum ExitStatus : int {
    kExitSuccess = 0,   // the report "Data Processed Successfully"
    kExitFailure = 1,   // the run ended without a report (cancel, error report, table error)
    kExitUsage = 2,     // wrong usage, or an option a dialog does not accept
    kExitWarning = 3,   // the warning report: some gages failed
    kExitNoRecords = 4, // the report "No time series records created"
};

class RunProgram {
public:
    explicit RunProgram(RunOptions options) : options_(std::move(options)) {}

    // The report's text goes to `out`; message boxes, progress and problems to `err`.
    // Throws UsageError for an option that cannot be used (a map that does not open, a
    // service address that is not valid); other failures throw as they come.
    int run(std::ostream& out, std::ostream& err);

private:
    RunOptions options_;
};

}  // namespace durv::cli
