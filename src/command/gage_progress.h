// What became of one gage of a run, and the line that tells it: `durv run` prints it as the
// gage is done, the desktop's report lists it in its details.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace durv {

enum class GageOutcome {
    Skipped,         // the site number or the feature ID is Null
    Written,         // rows written without an error
    DownloadFailed,  // the page was not captured: listed in the report's failed gages
    NoDataLines,     // the page held no data lines: listed likewise
    WriteFailed,     // the population failed after some rows: listed likewise
    UpToDate,        // an update found nothing new for it: the table holds its record already
    EndRun,          // the run ends at this gage (cancel, table error, empty type answer)
    Planned,         // a dry run: the request was composed, not sent
    NotVisited,      // not asked: the service's request quota is used up; listed in the report
};

inline bool isFailure(GageOutcome outcome) {
    return outcome == GageOutcome::DownloadFailed || outcome == GageOutcome::NoDataLines ||
           outcome == GageOutcome::WriteFailed || outcome == GageOutcome::NotVisited;
}

struct GageProgress {
    std::int64_t position = 0;  // 1-based, in the cursor's order
    std::int64_t count = 0;     // features to visit
    std::string siteNumber;     // zero-filled; empty for a skipped feature
    std::optional<std::int32_t> featureId = {};  // none for a skipped feature
    GageOutcome outcome = GageOutcome::Skipped;
    std::int64_t rows = 0;      // rows the table took (all the data lines, unless writing failed)
    bool update = false;        // an update run: the two counts below apply
    std::int64_t added = 0;     // rows of days the table did not hold
    std::int64_t replaced = 0;  // rows that took the place of provisional days sent again
    std::string failure;        // why the page was not downloaded, when the window says
    int httpStatus = 0;         // the status of the page captured (an error page is one)
    std::string errorPageSender;  // who sent the error page when not surely the service ("the proxy HOST:PORT")
    bool pageNotSaved = false;  // a download failure: the page came but its file could not be written
    bool quotaUsedUp = false;   // not visited: the window found the service's request quota used up
    bool webPage = false;       // the page captured was a web page (HTML), not the service's data
    bool refused = false;       // a download failure: features pages came with what was not asked for
    std::int64_t outsidePeriod = 0;  // features of days outside the period, left out
    // A chosen series the service's metadata does not list for the gage ("daily gage height"),
    // or, in a dry run, the first and last day it lists.
    std::string seriesMissing;
    std::string recordBegin, recordEnd;
};

// Why a gage's page did not reach the reader, in the window's or the file system's words:
// "the page was not downloaded (Connection refused)", "the page could not be saved in the
// geodatabase's folder (...)" for a page that came, or "refused: the service sent values of
// USGS-01610000 for this gage" for features pages that held what was not asked for.
std::string downloadFailure(const GageProgress& gage);

// Why a gage failed or was not written, as its line and --report-json say it (the line's
// words after "failed, "); empty for a gage written, planned or up to date.
std::string gageReason(const GageProgress& gage);

// "gage 3/12 01636500: written, 1249 rows", "gage 5/12 01646500: not visited: the service's
// request quota is used up until 16:42" (in an update run "written, 9 rows (7 added, 2
// replaced)" or "up to date, nothing new"), or what failed and why:
// "gage 2/12 01638500: failed, the page was not downloaded (Connection refused)",
// "gage 2/12 01638500: failed, the page could not be saved in the geodatabase's folder (Permission denied: ...)",
// "gage 4/12 01646500: failed, the service answered with an error page (HTTP 503 Service Unavailable)"
// (through a proxy: "the proxy 127.0.0.1:3128 answered …", or "the service or the proxy
// 127.0.0.1:3128 answered …" when the page does not tell).
std::string describeGage(const GageProgress& gage);

}  // namespace durv
