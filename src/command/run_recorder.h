// The record of a retrieval run in the geodatabase's DURV_Runs: what the run learns for it as it
// goes (its start, the selection, the report shown) and the row written at its end.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "command/run_common.h"
#include "command/run_report.h"
#include "command/run_table.h"

namespace durv {

class RunRecorder {
public:
    explicit RunRecorder(const RunCommon& run) : run_(run) {}
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    void started() { startTime_ = std::chrono::system_clock::now(); }
    // The run got past its preparation; `selectedIds` empty: every feature is visited.
    void prepared(std::vector<std::int64_t> selectedIds) {
        prepared_ = true;
        selectedIds_ = std::move(selectedIds);
    }
    void reportShown(ReportCase kind) { reportShown_ = kind; }
    void errorReported() { errorReported_ = true; }

    // One row in DURV_Runs for a run that got past its preparation; a failure to record is
    // told, never passed on.
    void record(const RunTable& table);
    // The type identifier of the last run of the run's series recorded into the target table, if any.
    std::optional<std::int32_t> recordedTypeId() const;
    // Another series of which a run recorded into the target table may have stored rows under this type
    // identifier: rows of the run's series under it could not be told apart from that one's.
    std::optional<SeriesChoice> otherSeriesUnder(std::int32_t typeId) const;

private:
    const RunCommon& run_;
    std::chrono::system_clock::time_point startTime_;
    bool prepared_ = false;
    std::vector<std::int64_t> selectedIds_;
    std::optional<ReportCase> reportShown_;
    bool errorReported_ = false;
};

}  // namespace durv
