// `durv run`: the retrieval of the desktop command, run headless. setup (the constructor)
// only reads the options; run opens the map, answers the dialogs from the options, runs the
// command once and tells the outcome.
#pragma once

#include <ostream>

#include "cli/run_options.h"
#include "cli/run_record.h"
#include "command/run_settings.h"

namespace durv::cli {

// How a run of `durv run` ended; main turns it into the exit status.
enum class RunOutcome {
    Success,    // the report "Data Processed Successfully", or a dry run that found nothing wrong
    Warning,    // the warning report: some gages failed
    NoRecords,  // the report "No time series records created"
    NoReport,   // the run ended without a report (cancel, error report, table error)
    Refused,    // an option that a dialog does not accept
};

// What the options ask of the run besides the dialogs' answers.
RunSettings runSettingsFor(const RunOptions& options);

class RunProgram {
public:
    explicit RunProgram(RunOptions options) : options_(std::move(options)) {}

    // The report's text goes to `out`; message boxes, progress and problems to `err`.
    // Throws UsageError for an option that cannot be used (a map that does not open, a
    // service address that is not valid); other failures throw as they come.
    RunOutcome run(std::ostream& out, std::ostream& err);

    // What the run saw, also after it threw: for --report-json.
    RunRecord& record() { return record_; }

private:
    RunOptions options_;
    RunRecord record_;
};

}  // namespace durv::cli
