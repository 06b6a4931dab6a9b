// The line that tells what became of a gage.
#include "command/gage_progress.h"

#include "retrieval/retry_policy.h"

namespace durv {

namespace {

// Without a default label a compiler can warn when a new outcome has no case here. The outcomes
// that break out give an empty text, and describeGage() words those itself before it would call
// this.
const char* outcomeText(GageOutcome outcome) {
    switch (outcome) {
        case GageOutcome::Skipped: return "skipped, no site number or feature ID";
        case GageOutcome::Written: return "written";
        case GageOutcome::DownloadFailed: break;  // downloadFailure() says why
        case GageOutcome::NoDataLines: break;  // gageReason() says why
        case GageOutcome::WriteFailed: return "failed while its rows were written";
        case GageOutcome::UpToDate: return "up to date, nothing new";
        case GageOutcome::EndRun: return "run ended";
        case GageOutcome::Planned: return "would be requested (dry run)";
        case GageOutcome::NotVisited: break;  // the failure says until when
    }
    return "";
}

}  // namespace

std::string downloadFailure(const GageProgress& gage) {
    // A refusal goes first because its failure text is the whole reason, not a remark in brackets
    // after a general one.
    if (gage.refused) return "refused: " + gage.failure;
    std::string why = gage.pageNotSaved ? "the page could not be saved in the geodatabase's folder"
                                        : "the page was not downloaded";
    if (!gage.failure.empty()) why += " (" + gage.failure + ")";
    return why;
}

std::string gageReason(const GageProgress& gage) {
    // The order of these tests decides which reason is told when several hold. An error status
    // comes first because an error page is often HTML too: status 503 with webPage set is told as
    // an error page, not as a wrong service address.
    if (gage.outcome == GageOutcome::NoDataLines && gage.httpStatus >= 400)
        return (gage.errorPageSender.empty() ? std::string("the service") : gage.errorPageSender) +
               " answered with an error page (HTTP " + statusText(gage.httpStatus) + ")";
    if (gage.outcome == GageOutcome::DownloadFailed) return downloadFailure(gage);
    if (gage.outcome == GageOutcome::NoDataLines && !gage.seriesMissing.empty()) return "has no " + gage.seriesMissing;
    if (gage.outcome == GageOutcome::NoDataLines && gage.webPage)
        return "the service sent a web page (HTML), not a data page: check the service's address (--service or "
               "DURV_SERVICE) and its interface";
    // Reached only when the status is below 400, no series is known to be missing and the page was
    // not HTML.
    if (gage.outcome == GageOutcome::NoDataLines) return "the service sent no data for it in the period (unknown site or no record)";
    // Empty also for a gage skipped, not visited or failed while writing; describeGage() finds its
    // words for these elsewhere.
    return {};
}

std::string describeGage(const GageProgress& gage) {
    std::string line = "gage " + std::to_string(gage.position) + "/" + std::to_string(gage.count);
    if (!gage.siteNumber.empty()) line += " " + gage.siteNumber;
    line += ": ";
    if (gage.outcome == GageOutcome::NotVisited)
        line += "not visited: " + gage.failure;
    else if (gage.outcome == GageOutcome::NoDataLines || gage.outcome == GageOutcome::DownloadFailed)
        line += "failed, " + gageReason(gage);
    else
        line += outcomeText(gage.outcome);
    // A failed write shows its count too, since the rows taken before the failure are counted in
    // it.
    if (gage.outcome == GageOutcome::Written || gage.outcome == GageOutcome::WriteFailed)
        line += ", " + std::to_string(gage.rows) + " rows";
    // In a dry run a missing series is only a remark after the outcome; the gage does not count as
    // failed.
    if (gage.outcome == GageOutcome::Planned && !gage.seriesMissing.empty()) line += "; it has no " + gage.seriesMissing;
    if (gage.outcome == GageOutcome::Planned && !gage.recordBegin.empty())
        line += "; its record: " + gage.recordBegin + " to " + gage.recordEnd;
    // Only a finished update splits its count: 9 rows with 7 added and 2 replaced. A failed one
    // shows the rows alone.
    if (gage.update && gage.outcome == GageOutcome::Written)
        line += " (" + std::to_string(gage.added) + " added, " + std::to_string(gage.replaced) + " replaced)";
    return line;
}

}  // namespace durv
