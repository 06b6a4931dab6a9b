// The run report: the one message that tells the outcome of a retrieval run that visited
// every gage, composed from the run's totals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "command/gage_progress.h"
#include "toolkit/toolkit.h"

namespace durv {

// What the report reads from the run. Counters are 64-bit so a large layer or a long
// record is reported with its true numbers.
struct RunTotals {
    std::vector<std::string> failedGages;  // site numbers, in visiting order
    std::int64_t successfulGages = 0;
    std::int64_t rowsCreated = 0;  // rows the table kept (in an update run: added plus replaced)
    std::int64_t webSeconds = 0;
    std::int64_t tableSeconds = 0;
    std::vector<GageProgress> gages = {};  // every feature visited, in order
    std::int64_t rowsAdded = 0;
    std::int64_t rowsReplaced = 0;
    std::int64_t gagesVisited = 0;  // features visited, skipped ones included
};

enum class ReportCase {
    Warning,         // some gages failed: they are listed
    Success,         // rows were created and no gage failed
    NothingCreated,  // no gage failed and no row was created
    UpToDate,        // an update run: no gage failed, and the table held every day the service has
};

inline constexpr const char* kUpToDateText = "The table is up to date: the service has no new days for its gages.";
inline constexpr const char* kUpToDateTitle = "Table Up to Date";

struct RunReport {
    ReportCase kind = ReportCase::NothingCreated;
    ui::MessageBoxRequest message;
    RunTotals totals = {};  // what the message was composed from
};

// The warning case applies whenever a gage failed, including a gage whose page held no
// data lines, so that no failure is passed over in silence. The message's details list every
// gage visited, with its outcome, its rows and why it failed.
RunReport composeRunReport(const RunTotals& totals);

}  // namespace durv
