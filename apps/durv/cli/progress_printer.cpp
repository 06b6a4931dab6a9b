// The progress lines and the message boxes of `durv run`.
#include "cli/progress_printer.h"

namespace durv::cli {

namespace {

const char* outcomeText(GageOutcome outcome) {
    switch (outcome) {
        case GageOutcome::Skipped: return "skipped, no site number or feature ID";
        case GageOutcome::Written: return "written";
        case GageOutcome::DownloadFailed: return "failed, the page was not downloaded";
        case GageOutcome::NoDataLines: return "failed, the service sent no data for it in the period (unknown site or no record)";
        case GageOutcome::WriteFailed: return "failed while its rows were written";
        case GageOutcome::EndRun: return "run ended";
    }
    return "";
}

}  // namespace

void ProgressPrinter::gageDone(const GageProgress& gage) {
    err_ << "gage " << gage.position << "/" << gage.count;
    if (!gage.siteNumber.empty()) err_ << " " << gage.siteNumber;
    err_ << ": " << outcomeText(gage.outcome);
    if (gage.outcome == GageOutcome::DownloadFailed && !gage.failure.empty()) err_ << " (" << gage.failure << ")";
    if (gage.outcome == GageOutcome::Written || gage.outcome == GageOutcome::WriteFailed)
        err_ << ", " << gage.rows << " rows";
    err_ << std::endl;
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
