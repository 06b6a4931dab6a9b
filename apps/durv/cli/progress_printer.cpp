// The progress lines and the message boxes of `durv run`.
#include "cli/progress_printer.h"

#include "cli/terminal_text.h"

namespace durv::cli {

void ProgressPrinter::gageDone(const GageProgress& gage) {
    // The line as the report's details have it, with the text from outside escaped.
    GageProgress shown = gage;
    shown.siteNumber = escapeControls(gage.siteNumber);
    shown.failure = escapeControls(gage.failure);
    err_ << describeGage(shown) << std::endl;
}

void ProgressPrinter::reportShowing(const RunReport& report) {
    report_ = report.kind;
    // The same report with the site numbers escaped: its own CR LF line ends stay.
    RunTotals shown = report.totals;
    for (auto& site : shown.failedGages) site = escapeControls(site);
    reportText_ = composeRunReport(shown).message.prompt;
}

void ProgressPrinter::message(const ui::MessageBoxRequest& request) {
    if (reportText_) {
        const std::string text = std::move(*reportText_);
        reportText_.reset();
        out_ << text;
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) out_ << "\r\n";
        out_.flush();
        return;
    }
    err_ << escapeControls(ui::shownTitle(request.title)) << ": " << messageLines(request.prompt) << std::endl;
}

}  // namespace durv::cli
