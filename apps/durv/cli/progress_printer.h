// What `durv run` prints while the command runs: one line per gage and every message box on
// stderr, the report's text (or, in a dry run, the requests) on stdout, text from outside with
// its control characters escaped; and everything it sees kept in the run's record for
// --report-json.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "cli/run_record.h"
#include "command/run_observer.h"
#include "toolkit/toolkit.h"

namespace durv::cli {

enum class Verbosity { Quiet, Normal, Verbose };

class ProgressPrinter : public RunObserver {
public:
    ProgressPrinter(std::ostream& out, std::ostream& err, RunRecord& record, Verbosity verbosity = Verbosity::Normal)
        : out_(out), err_(err), record_(record), verbosity_(verbosity) {}

    void gageDone(const GageProgress& gage) override;
    void reportShowing(const RunReport& report) override;
    void requestPlanned(const GageProgress& gage, const std::string& url) override;
    void runCancelled(const RunCancelled& cancel) override;
    // --verbose: what the run found out about the features interface's server.
    void serviceFound(const std::string& line) override;
    // A message box as it is shown: the report to stdout, everything else to stderr.
    void message(const ui::MessageBoxRequest& request);

    // The report's case, when the run ended with one.
    const std::optional<ReportCase>& report() const { return report_; }
    // Forgets the report before another run of the same program (one per series).
    void forgetReport() { report_.reset(); }

private:
    void tellHowToGoOn(const RunTotals& totals);

    std::ostream& out_;
    std::ostream& err_;
    std::optional<std::string> reportText_;  // the report's text, for its message box
    RunRecord& record_;
    Verbosity verbosity_;
    std::optional<ReportCase> report_;
    bool endTold_ = false;  // what ended the run is the record's problem; later messages are not
};

// The address without the values of query keys that carry a secret (a key, a token, a
// password), so that a printed request never shows one.
std::string withoutSecrets(const std::string& url);

}  // namespace durv::cli
