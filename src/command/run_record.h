// The record of runs that a geodatabase keeps: one row of the attribute table DURV_Runs per
// run, saying what the run was asked (service, series, period, gage layer, selection, table, type) and
// what it did (gages, rows added and replaced, outcome). The desktop's update command repeats
// a table's last recorded run from it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gis/host.h"
#include "retrieval/series_choice.h"

namespace durv {

inline constexpr const char* kRunsTable = "DURV_Runs";

struct RunRecord {
    std::string when;       // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    std::string version;    // DURV's
    std::string service;    // the base address, without user information, query or fragment
    std::string interface;  // how the service was asked: "rdb" or "features"
    // The series asked for; empty in the records of runs before there was a choice, which
    // asked for the daily mean discharge.
    std::string parameterCode, statisticCode;
    std::string periodBegin, periodEnd;  // "YYYY-MM-DD"
    std::string layerSource, layerName, siteField, idField;
    std::vector<std::int64_t> selection;  // the selected gages' object identifiers; empty: all
    std::string table;
    std::vector<std::string> tableFields;  // the feature ID, type, date and value fields
    std::int32_t typeId = 0;
    bool update = false;
    std::int64_t gagesVisited = 0, gagesWritten = 0, gagesFailed = 0;
    std::int64_t rowsAdded = 0, rowsReplaced = 0;
    std::string outcome;  // "success", "warning", "nothing created", "cancelled", "failed"
    int exitStatus = 1;   // as `durv run` exits: 0, 3, 4 or 1
};

// The series a recorded run asked for (no codes: the daily mean discharge; a parameter without
// a statistic: its continuous record); nothing when its codes are not of the known lists.
std::optional<SeriesChoice> recordedSeries(const RunRecord& record);

// The address as it may be kept: "scheme://host[:port][/path]", whatever else it carried.
std::string addressWithoutSecrets(const std::string& address);

// A time as runs are recorded and reported: UTC, "YYYY-MM-DDTHH:MM:SSZ".
std::string utcTimeText(std::chrono::system_clock::time_point when);

// Adds the record, creating DURV_Runs when the geodatabase has none. Throws HostError.
void appendRunRecord(IWorkspace& workspace, const RunRecord& record);
// Every recorded run into the table (names compared as the geodatabase compares them), in
// the order they were recorded. Throws HostError.
std::vector<RunRecord> runsInto(IWorkspace& workspace, const std::string& table);
// The last recorded run into the table (names compared as the geodatabase compares them), of
// the series when one is given; nothing when the geodatabase records none. Throws HostError.
std::optional<RunRecord> lastRunInto(IWorkspace& workspace, const std::string& table,
                                     const SeriesChoice* series = nullptr);
// Whether the recorded run may have left rows in its table: it counted some, or it ended in
// a way that keeps what it wrote (a run that failed, was cancelled or created nothing, and
// counted none, stored none).
bool mayHaveStoredRows(const RunRecord& record);
// The last recorded run of each series the table received, in the order the series first came;
// a record whose series this DURV does not know, or a series whose runs all failed, were
// cancelled or created nothing without storing a row, is left out. Throws HostError.
std::vector<RunRecord> lastRunOfEachSeries(IWorkspace& workspace, const std::string& table);

}  // namespace durv
