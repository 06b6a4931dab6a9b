// The update run's planning: where a gage's request begins, and its page written against the
// days the table holds, all or nothing.
#include "command/update_planner.h"

#include <string_view>

#include "command/continuous_run.h"
#include "command/update_days.h"
#include "command/update_instants.h"
#include "gis/instant.h"
#include "runstate/modGlobals.h"
#include "timeseries/modMorvane.h"
#include "timeseries/step_failure.h"

namespace durv {

namespace {

// The title of the message that says why an update could not write a gage.
constexpr std::string_view kUpdateWriteTitle = "Update DURV Data";

// Takes a gage's writing back unless it was kept.
class GageSection {
public:
    explicit GageSection(ISeriesStore& store) : store_(store) { store_.beginGage(); }
    GageSection(const GageSection&) = delete;
    GageSection& operator=(const GageSection&) = delete;
    ~GageSection() {
        if (!done_) store_.undoGage();
    }
    void keep() {
        done_ = true;
        store_.keepGage();
    }
    void undo() {
        done_ = true;
        store_.undoGage();
    }

private:
    ISeriesStore& store_;
    bool done_ = false;
};

}  // namespace

ISeriesStore& UpdatePlanner::seriesStore() {
    if (series_) return *series_;
    if (!table_.table()) throwObjectNotSet();
    const InputRecord& inputs = run_.inputs;
    SeriesFields fields{inputs.featureIdField, inputs.typeField, inputs.dateField, table_.codeField()};
    series_ = table_.table()->seriesStore(fields);
    if (!series_)
        throw HostError(err::GdbIo, "The table " + inputs.tableName + " cannot be brought up to date in place.");
    series_->ensureSeriesIndex();
    return *series_;
}

std::optional<std::string> UpdatePlanner::beginAhead(std::int32_t featureId) {
    if (!run_.inputs.tableExists) return isContinuousRun(run_) ? continuousBegin(run_) : run_.beginDate;
    if (!series_) return std::nullopt;  // the visit opens the table first
    bool hadRows = false, endRun = false;
    return beginDate(featureId, hadRows, endRun);
}

std::optional<std::string> UpdatePlanner::beginDate(std::int32_t featureId, bool& hadRows, bool& endRun) {
    hadRows = false;
    const InputRecord& inputs = run_.inputs;
    if (!inputs.tableExists)  // a new table: every gage gets its whole period
        return isContinuousRun(run_) ? continuousBegin(run_) : run_.beginDate;
    if (!series_ && !table_.open()) {
        endRun = true;
        return std::nullopt;
    }
    ISeriesStore& store = seriesStore();
    if (isContinuousRun(run_)) return beginInstant(store, featureId, hadRows);
    const auto last = store.lastDay(featureId, run_.tsTypeId);
    hadRows = last.has_value();
    const auto provisional =
        table_.codeField() >= 0 ? store.firstProvisionalDay(featureId, run_.tsTypeId) : std::nullopt;
    const auto begin = updateBegin(typedDate(inputs.beginYear, inputs.beginMonth, inputs.beginDay),
                                   typedDate(inputs.endYear, inputs.endMonth, inputs.endDay), last, provisional);
    if (!begin) return std::nullopt;
    return requestDate(*begin);
}

std::optional<std::string> UpdatePlanner::beginInstant(ISeriesStore& store, std::int32_t featureId, bool& hadRows) {
    const auto last = store.lastInstant(featureId, run_.tsTypeId);
    hadRows = last.has_value();
    const auto provisional =
        table_.codeField() >= 0 ? store.firstProvisionalInstant(featureId, run_.tsTypeId) : std::nullopt;
    const auto begin =
        updateBeginInstant(instantSeconds(continuousBegin(run_)), continuousEndSeconds(run_), last, provisional);
    if (!begin) return std::nullopt;
    return isoDateTimeText(fromEpochSeconds(*begin));
}

GageOutcome UpdatePlanner::write(std::int32_t featureId, const DataLines& lines, GageProgress& progress,
                                 bool& gageError) {
    try {
        return writeGage(featureId, lines, progress, gageError);
    } catch (...) {
        // The gage's transaction could not be begun, read in or committed (a database gone, a
        // lost connection, a locked file): it keeps its old rows and fails alone, as a gage
        // whose rows could not be written does, so that the run can tell whether the target
        // can still be reached.
        progress.rows = 0;
        progress.added = 0;
        progress.replaced = 0;
        gageError = true;
        reportFailure();
        return GageOutcome::WriteFailed;
    }
}

void UpdatePlanner::reportFailure() const {
    reportStepFailure(caughtFailure(), "", run_.step, std::string(kUpdateWriteTitle));
}

GageOutcome UpdatePlanner::writeGage(std::int32_t featureId, const DataLines& lines, GageProgress& progress,
                                     bool& gageError) {
    ISeriesStore& store = seriesStore();
    GageSection section(store);
    const InputRecord& inputs = run_.inputs;
    const std::int32_t typeId = run_.tsTypeId;
    const bool replaceProvisional = table_.codeField() >= 0;
    PageChanges changes;
    if (isContinuousRun(run_)) {
        const auto first = firstLineInstant(lines);
        const auto stored = first ? store.instantsFrom(featureId, typeId, *first) : std::map<std::int64_t, bool>{};
        ReadingChanges readings = sortOutReadings(lines, stored, replaceProvisional);
        store.removeInstants(featureId, typeId, readings.replacedInstants);
        changes.lines = std::move(readings.lines);
        changes.added = readings.added;
        changes.replaced = readings.replaced;
    } else {
        const auto first = firstLineDate(lines);
        const std::map<Date, bool> stored = first ? store.daysFrom(featureId, typeId, *first) : std::map<Date, bool>{};
        changes = sortOutPage(lines, stored, replaceProvisional);
        store.removeDays(featureId, typeId, changes.replacedDays);
    }
    if (changes.lines.empty()) {
        section.keep();
        return GageOutcome::UpToDate;
    }
    PopulateDURVSFTable(table_.table(), featureId, typeId, inputs.featureIdField, inputs.typeField, inputs.dateField,
                        inputs.valueField, changes.lines, gageError, run_.app, nullptr, table_.codeField());
    if (g_blnCancel || gageError) {
        section.undo();  // the gage keeps its old rows
        return g_blnCancel ? GageOutcome::EndRun : GageOutcome::WriteFailed;
    }
    section.keep();
    const auto rows = static_cast<std::int64_t>(changes.lines.size());
    progress.rows = rows;
    progress.added = changes.added;
    progress.replaced = changes.replaced;
    run_.totals.rowsCreated += rows;
    run_.totals.rowsAdded += changes.added;
    run_.totals.rowsReplaced += changes.replaced;
    return GageOutcome::Written;
}

}  // namespace durv
