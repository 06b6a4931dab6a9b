// The progress lines and the message boxes of `durv run`.
#include "cli/progress_printer.h"

namespace durv::cli {

void ProgressPrinter::gageDone(const GageProgress& gage) {
    err_ << describeGage(gage) << std::endl;
}

void ProgressPrinter::reportShowing(const RunReport& report) {
    report_ = report.kind;
    reportNext_ = true;
}

void ProgressPrinter::message(const ui::MessageBoxRequest& request) {
    if (reportNext_) {
        reportNext_ = false;
        out_ << request.prompt;
        if (request.prompt.size() < 2 || request.prompt.compare(request.prompt.size() - 2, 2, "\r\n") != 0)
            out_ << "\r\n";
        out_.flush();
        return;
    }
    err_ << ui::shownTitle(request.title) << ": " << request.prompt << std::endl;
}

}  // namespace durv::cli
