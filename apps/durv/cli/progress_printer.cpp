// The progress lines and the message boxes of `durv run`.
#include "cli/progress_printer.h"

#include <algorithm>
#include <cctype>

#include "cli/terminal_text.h"

namespace durv::cli {

namespace {

bool isSecretName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* word : {"key", "token", "secret", "password", "passwd", "auth"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace

std::string withoutSecrets(const std::string& url) {
    const auto query = url.find('?');
    if (query == std::string::npos) return url;
    const auto fragment = url.find('#', query);
    std::string out = url.substr(0, query + 1);
    const std::string params = url.substr(query + 1, fragment == std::string::npos ? std::string::npos : fragment - query - 1);
    std::size_t begin = 0;
    for (bool first = true;; first = false) {
        const auto end = params.find('&', begin);
        const std::string pair = params.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        const auto eq = pair.find('=');
        if (!first) out += '&';
        out += eq != std::string::npos && isSecretName(pair.substr(0, eq)) ? pair.substr(0, eq) + "=***" : pair;
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    if (fragment != std::string::npos) out += url.substr(fragment);
    return out;
}

void ProgressPrinter::gageDone(const GageProgress& gage) {
    record_.gages.push_back(gage);
    if (verbosity_ == Verbosity::Quiet) return;
    // The line as the report's details have it, with the text from outside escaped.
    GageProgress shown = gage;
    shown.siteNumber = escapeControls(gage.siteNumber);
    shown.failure = escapeControls(gage.failure);
    err_ << describeGage(shown) << std::endl;
    if (verbosity_ == Verbosity::Verbose && gage.outsidePeriod > 0)
        err_ << "durv: gage " << shown.siteNumber << ": the service sent " << gage.outsidePeriod
             << " values of days outside the period; they were left out" << std::endl;
}

void ProgressPrinter::serviceFound(const std::string& line) {
    if (verbosity_ == Verbosity::Verbose) err_ << "durv: " << escapeControls(line) << std::endl;
}

// After a run that stopped at a used-up quota: how to go on from where it stopped.
void ProgressPrinter::tellHowToGoOn(const RunTotals& totals) {
    std::int64_t notVisited = 0;
    std::string why;
    for (const auto& gage : totals.gages)
        if (gage.outcome == GageOutcome::NotVisited) {
            ++notVisited;
            why = gage.failure;
        }
    if (notVisited == 0) return;
    err_ << "durv: " << notVisited << (notVisited == 1 ? " gage was" : " gages were") << " not visited: " << why
         << ". To go on, run the same command with --update after then (the gages written stay; each gage is asked "
            "only for the days it lacks), or add --wait-for-quota to wait for the quota and go on."
         << std::endl;
}

// A run that ended because its database could not be reached: the reason once, for every gage
// it did not visit.
void ProgressPrinter::runCancelled(const RunCancelled& cancel) {
    if (cancel.unreachable.empty()) return;
    record_.problem = cancel.unreachable;
    endTold_ = true;
    err_ << "durv: the run ended: " << escapeControls(cancel.unreachable) << " " << cancel.notVisited
         << (cancel.notVisited == 1 ? " gage was" : " gages were")
         << " not visited. The rows written stay in the table \"" << escapeControls(cancel.table)
         << "\"; when the server can be reached again, the same command with --update goes on where this run "
            "stopped."
         << std::endl;
}

void ProgressPrinter::requestPlanned(const GageProgress&, const std::string& url) {
    record_.requests.push_back(withoutSecrets(url));
    out_ << withoutSecrets(url) << std::endl;
}

void ProgressPrinter::reportShowing(const RunReport& report) {
    record_.report = report;
    report_ = report.kind;
    tellHowToGoOn(report.totals);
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
    // The last message before the end is what ended a run without a report, unless the run
    // ended on a database it could not reach (the message about its record follows that).
    if (!endTold_) record_.problem = ui::shownTitle(request.title) + ": " + request.prompt;
    err_ << escapeControls(ui::shownTitle(request.title)) << ": " << messageLines(request.prompt) << std::endl;
}

}  // namespace durv::cli
