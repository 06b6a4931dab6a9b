// The retrieval run's record in DURV_Runs.
#include "command/run_recorder.h"

#include "command/run_record.h"
#include "command/update_days.h"
#include "gis/error.h"
#include "gis/filesystem.h"
#include "retrieval/service_setting.h"
#include "runstate/modGlobals.h"
#include "toolkit/toolkit.h"

namespace durv {

namespace {

// The run's outcome as `durv run` tells it by its exit status.
std::pair<std::string, int> outcomeOf(const std::optional<ReportCase>& report, bool cancelled) {
    // A shown report decides the outcome, even when the cancel flag is also up. Without one,
    // cancelled and failed share exit status 1, so the text alone tells them apart.
    if (report) {
        switch (*report) {
            case ReportCase::Success: return {"success", 0};
            case ReportCase::Warning: return {"warning", 3};
            case ReportCase::NothingCreated: return {"nothing created", 4};
            // The exit status is 0 as for success, so in the record the two differ just by the
            // outcome text.
            case ReportCase::UpToDate: return {"up to date", 0};
        }
    }
    return {cancelled ? "cancelled" : "failed", 1};
}

std::string geodatabasePath(const InputRecord& inputs) { return geodatabaseFilePath(inputs.folder, inputs.databaseName); }

std::shared_ptr<IWorkspace> openWorkspace(const InputRecord& inputs) {
    return newAccessWorkspaceFactory()->openFromFile(geodatabasePath(inputs));
}

// The geodatabase to record in, through the workspace factory (a file, or the database a
// stand-in path names); none when it is not there: never created, or a file gone meanwhile.
std::shared_ptr<IWorkspace> recordingWorkspace(const InputRecord& inputs) {
    // A database's schema is created at the first gage written; its table says it was there.
    if (!inputs.databaseExists && !inputs.tableExists) return nullptr;
    try {
        return openWorkspace(inputs);
    } catch (const HostError& e) {
        // A missing file means there is nowhere to record. A HostError with another number goes on
        // to record(), whose handler tells the user.
        if (e.number() == err::FileNotFound) return nullptr;
        throw;
    }
}

}  // namespace

// The lookup is limited to the run's own series: in a table where discharge was filed under 1 and
// later another series under 2, a discharge run gets 1 back. A failure to open or read goes to the
// caller.
std::optional<std::int32_t> RunRecorder::recordedTypeId() const {
    const InputRecord& inputs = run_.inputs;
    if (!inputs.tableExists) return std::nullopt;
    const auto last = lastRunInto(*openWorkspace(inputs), inputs.tableName, &run_.settings.series);
    if (!last) return std::nullopt;
    return last->typeId;
}

std::optional<SeriesChoice> RunRecorder::otherSeriesUnder(std::int32_t typeId) const {
    const InputRecord& inputs = run_.inputs;
    if (!inputs.tableExists) return std::nullopt;
    const SeriesChoice& own = run_.settings.series;
    // runsInto returns the records by value, so the loop does not need the temporary workspace to
    // outlive the call.
    for (const RunRecord& r : runsInto(*openWorkspace(inputs), inputs.tableName)) {
        const auto series = recordedSeries(r);
        // A record counts when its type identifier matches, it may have stored rows, its codes are
        // known, and parameter, statistic or collection differs. A cancelled run that added and
        // replaced nothing is passed over; one that added 12 rows counts.
        if (r.typeId == typeId && mayHaveStoredRows(r) && series && (series->parameterCode != own.parameterCode ||
                                             series->statisticCode != own.statisticCode ||
                                             series->collection != own.collection))
            return series;
    }
    return std::nullopt;
}

void RunRecorder::record(const RunTable& table) {
    const InputRecord& inputs = run_.inputs;
    const RunSettings& settings = run_.settings;
    const RunTotals& totals = run_.totals;
    // Nothing chosen; a dry run writes nothing.
    if (settings.dryRun || !prepared_) return;
    // A database that cannot be reached was told of as the run ended; its reason is not repeated.
    if (table.table() && table.table()->unreachable()) {
        ui::MsgBox("The run could not be recorded in " + std::string(kRunsTable) + ": the database cannot be reached.",
                   ui::Icon::Exclamation, kRunsTable);
        return;
    }
    try {
        const std::shared_ptr<IWorkspace> workspace = recordingWorkspace(inputs);
        if (!workspace) return;
        RunRecord r;
        // The row carries the time the run started, not the time it is written.
        r.when = utcTimeText(startTime_);
        r.version = DURV_VERSION;
        r.service = run_.serviceBase;
        r.interface = serviceInterfaceName(run_.interface);
        r.parameterCode = settings.series.parameterCode;
        r.statisticCode = settings.series.statisticCode;
        r.periodBegin = requestDate(typedDate(inputs.beginYear, inputs.beginMonth, inputs.beginDay));
        r.periodEnd = requestDate(typedDate(inputs.endYear, inputs.endMonth, inputs.endDay));
        if (run_.gageLayer && run_.gageLayer->asDataset()) r.layerSource = run_.gageLayer->asDataset()->workspacePathName();
        r.layerName = g_strLayers.at(0);
        r.siteField = g_strGageFields.at(0);
        r.idField = g_strGageFields.at(1);
        r.selection = selectedIds_;
        r.table = inputs.tableName;
        if (table.table()) {
            const Fields fields = table.table()->fields();
            // The order is fixed: feature ID, type, date, value. An index outside the table's
            // fields, such as -1 for a field not found, gives an empty name instead of a read out
            // of range, so the list still has four entries.
            for (int index : {inputs.featureIdField, inputs.typeField, inputs.dateField, inputs.valueField})
                r.tableFields.push_back(index >= 0 && index < fields.fieldCount() ? fields.field(index).name : "");
        }
        r.typeId = run_.tsTypeId;
        r.update = settings.update;
        r.gagesVisited = totals.gagesVisited;
        r.gagesWritten = totals.successfulGages;
        r.gagesFailed = static_cast<std::int64_t>(totals.failedGages.size());
        r.rowsAdded = totals.rowsAdded;
        r.rowsReplaced = totals.rowsReplaced;
        // An error report outweighs the cancel flag: with the flag up, no report shown and an
        // error reported, the row says "failed" with status 1, not "cancelled".
        std::tie(r.outcome, r.exitStatus) = outcomeOf(reportShown_, g_blnCancel && !errorReported_);
        // This throws when an older DURV_Runs lacks the series fields and the run asked for a
        // series other than the default; the handler below then shows the reason.
        appendRunRecord(*workspace, r);
    } catch (const std::exception& e) {
        // The pointer form of dynamic_cast gives null for an exception of another type, which then
        // falls back to what().
        const auto* host = dynamic_cast<const HostError*>(&e);
        ui::MsgBox("The run could not be recorded in " + std::string(kRunsTable) + ": " +
                       (host ? host->description() : e.what()),
                   ui::Icon::Exclamation, kRunsTable);
    }
}

}  // namespace durv
