// The run report's three cases and their texts, and the details that list every gage.
#include "command/run_report.h"

#include <algorithm>

namespace durv {

namespace {

// Turns the totals of a finished run into the single message shown for it. composeRunReport first
// has composeMessage choose the case, title and text, then attaches the per-gage listing from
// gageDetails as the message's details, and the totals themselves. Nothing is kept between calls:
// the result depends on the argument alone.
constexpr const char* kCrLf = "\r\n";

RunReport composeMessage(const RunTotals& totals) {
    // The order of the tests sets the priority. One failed gage gives the warning even when 500
    // rows were written, and that text then carries neither the row count nor the times.
    if (!totals.failedGages.empty()) {
        std::string text = "Errors occurred downloading data for the following gages: ";
        text += kCrLf;
        for (const auto& site : totals.failedGages) {
            text += site;
            text += kCrLf;
        }
        text += kCrLf;
        text += "Data for " + std::to_string(totals.successfulGages);
        text += totals.successfulGages == 1 ? " gage was downloaded successfully."
                                            : " gages were downloaded successfully.";
        return {ReportCase::Warning, {text, "Warning:  Internet Errors Occurred", ui::Icon::Information}, totals};
    }
    if (totals.rowsCreated != 0) {
        std::string text = std::to_string(totals.rowsCreated) + " rows created" + kCrLf;
        text += "Web time: " + std::to_string(totals.webSeconds) + " seconds" + kCrLf;
        text += "Table Creation Time: " + std::to_string(totals.tableSeconds) + " seconds" + kCrLf;
        return {ReportCase::Success, {text, "Data Processed Successfully", ui::Icon::Information}, totals};
    }
    // An update that finds nothing new has done its job: the table was up to date already.
    const bool upToDate = std::any_of(totals.gages.begin(), totals.gages.end(),
                                      [](const GageProgress& g) { return g.outcome == GageOutcome::UpToDate; });
    // Reached only with no failed gage and no rows. One up-to-date gage is enough, whatever the
    // outcome of the others.
    if (upToDate) {
        std::string text = kUpToDateText;
        text += kCrLf;
        text += "Web time: " + std::to_string(totals.webSeconds) + " seconds" + kCrLf;
        return {ReportCase::UpToDate, {text, kUpToDateTitle, ui::Icon::Information}, totals};
    }
    return {ReportCase::NothingCreated,
            {"No time series records created.  Check gage ID or period of record for data retrieval", "",
             ui::Icon::None},
            totals};
}

std::string gageDetails(const std::vector<GageProgress>& gages) {
    std::string text;
    std::int64_t notVisited = 0;
    std::string why;
    for (const auto& gage : gages) {
        text += describeGage(gage);
        text += kCrLf;
        if (gage.outcome == GageOutcome::NotVisited) {
            ++notVisited;
            // Each unvisited gage overwrites the reason, so the closing sentence gives that of the
            // last one, once for them all.
            why = gage.failure;
        }
    }
    if (notVisited > 0) {
        // How to go on: the gages written stay, and an update asks only for what is missing.
        text += kCrLf;
        text += std::to_string(notVisited) + (notVisited == 1 ? " gage was" : " gages were") + " not visited: " + why +
                ". An update of the table after then, with the same gages and period, goes on where this run "
                "stopped." + kCrLf;
    }
    return text;
}

}  // namespace

RunReport composeRunReport(const RunTotals& totals) {
    RunReport report = composeMessage(totals);
    // Set after the case is chosen, so all cases carry the listing; with no gages it stays empty.
    report.message.details = gageDetails(totals.gages);
    report.totals = totals;
    return report;
}

}  // namespace durv
