// The update run's planning: where each gage's request begins, from the days the table holds,
// and its page written against those days, all or nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "command/gage_progress.h"
#include "command/run_common.h"
#include "command/run_table.h"
#include "gis/series_store.h"
#include "timeseries/modUSGSData.h"

namespace durv {

class UpdatePlanner {
public:
    UpdatePlanner(RunCommon& run, RunTable& table) : run_(run), table_(table) {}
    UpdatePlanner(const UpdatePlanner&) = delete;
    UpdatePlanner& operator=(const UpdatePlanner&) = delete;

    // The request's first day for the gage, nothing when the table holds the period already;
    // `hadRows` tells whether the table holds days of it, `endRun` that the table could not be
    // opened (after its message).
    std::optional<std::string> beginDate(std::int32_t featureId, bool& hadRows, bool& endRun);
    // The same for a gage read ahead, once the table is open: its first day from what the
    // table holds now, nothing when it is not to be asked.
    std::optional<std::string> beginAhead(std::int32_t featureId);
    // Writes the page's days the table lacks or holds as provisional, all or nothing;
    // `gageError` as the writing sets it. A gage whose transaction fails is reported and fails
    // alone (WriteFailed), keeping its old rows.
    GageOutcome write(std::int32_t featureId, const DataLines& lines, GageProgress& progress, bool& gageError);
    // Inside a catch block: shows why the table could not be read or written for a gage.
    void reportFailure() const;

private:
    // The table's series store, with its index made sure of; made at the first need.
    ISeriesStore& seriesStore();
    // For the continuous record: the request's first instant as text, from the instants the
    // table holds.
    std::optional<std::string> beginInstant(ISeriesStore& store, std::int32_t featureId, bool& hadRows);
    GageOutcome writeGage(std::int32_t featureId, const DataLines& lines, GageProgress& progress, bool& gageError);

    RunCommon& run_;
    RunTable& table_;
    std::unique_ptr<ISeriesStore> series_;
};

}  // namespace durv
