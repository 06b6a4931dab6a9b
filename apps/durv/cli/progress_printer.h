// What `durv run` prints while the command runs: one line per gage and every message box on
// stderr, the report's text on stdout; text from outside with its control characters escaped.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "command/run_observer.h"
#include "toolkit/toolkit.h"

namespace durv::cli {

class ProgressPrinter : public RunObserver {
public:
    ProgressPrinter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    void gageDone(const GageProgress& gage) override;
    void reportShowing(const RunReport& report) override;
    // A message box as it is shown: the report to stdout, everything else to stderr.
    void message(const ui::MessageBoxRequest& request);

    // The report's case, when the run ended with one.
    const std::optional<ReportCase>& report() const { return report_; }

private:
    std::ostream& out_;
    std::ostream& err_;
    std::optional<std::string> reportText_;  // the report's text, for its message box
    std::optional<ReportCase> report_;
};

}  // namespace durv::cli
