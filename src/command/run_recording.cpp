// The retrieval run's record in DURV_Runs.
#include "command/retrieval_run.h"
#include "command/run_record.h"
#include "command/update_days.h"
#include "gis/filesystem.h"
#include "retrieval/service_setting.h"
#include "runstate/modGlobals.h"
#include "toolkit/toolkit.h"

namespace durv {

namespace {

// The run's outcome as `durv run` tells it by its exit status.
std::pair<std::string, int> outcomeOf(const std::optional<ReportCase>& report, bool cancelled) {
    // The report shown last settles the text and status together. The cancel flag matters just
    // when no report was shown, and then both outcomes exit with 1.
    if (report) {
        switch (*report) {
            case ReportCase::Success: return {"success", 0};
            case ReportCase::Warning: return {"warning", 3};
            case ReportCase::NothingCreated: return {"nothing created", 4};
        }
    }
    return {cancelled ? "cancelled" : "failed", 1};
}

// The name is held without its extension: "gages" in the folder becomes the file "gages.mdb"
// there.
std::string geodatabasePath(const InputRecord& inputs) { return joinPath(inputs.folder, inputs.databaseName + ".mdb"); }

std::shared_ptr<IWorkspace> openWorkspace(const InputRecord& inputs) {
    return newAccessWorkspaceFactory()->openFromFile(geodatabasePath(inputs));
}

}  // namespace

// No series is passed to lastRunInto, so the answer comes from the table's last recorded run
// whatever series it asked for. The existence flags are tested first, so nothing is opened for a
// table not yet made.
std::optional<std::int32_t> RetrievalRun::recordedTypeId() {
    if (!inputs_.databaseExists || !inputs_.tableExists) return std::nullopt;
    const auto last = lastRunInto(*openWorkspace(inputs_), inputs_.tableName);
    if (!last) return std::nullopt;
    return last->typeId;
}

void RetrievalRun::recordRun() {
    // Nothing chosen, or nowhere to record (never created, or gone meanwhile); a dry run
    // writes nothing.
    if (settings_.dryRun || !prepared_ || !inputs_.databaseExists || !fileSystem().fileExists(geodatabasePath(inputs_))) return;
    // Building the row and storing it share one handler, so a failure in either ends in the
    // message box and does not replace the run's own result.
    try {
        RunRecord r;
        r.when = utcTimeText(startTime_);
        r.version = DURV_VERSION;
        r.service = serviceBase_;
        r.interface = serviceInterfaceName(interface_);
        r.parameterCode = settings_.series.parameterCode;
        r.statisticCode = settings_.series.statisticCode;
        r.periodBegin = requestDate(typedDate(inputs_.beginYear, inputs_.beginMonth, inputs_.beginDay));
        r.periodEnd = requestDate(typedDate(inputs_.endYear, inputs_.endMonth, inputs_.endDay));
        // A layer without a dataset leaves the source empty, and the rest of the row is still
        // recorded.
        if (gageLayer_ && gageLayer_->asDataset()) r.layerSource = gageLayer_->asDataset()->workspacePathName();
        r.layerName = g_strLayers.at(0);
        r.siteField = g_strGageFields.at(0);
        r.idField = g_strGageFields.at(1);
        r.selection = selectedIds_;
        r.table = inputs_.tableName;
        if (target_) {
            const Fields fields = target_->fields();
            // An index that is negative or past the last field yields an empty name, which keeps
            // the four names in their fixed order: with 1, 2, -1 and 4 the third entry, the date
            // field, is empty.
            for (int index : {inputs_.featureIdField, inputs_.typeField, inputs_.dateField, inputs_.valueField})
                r.tableFields.push_back(index >= 0 && index < fields.fieldCount() ? fields.field(index).name : "");
        }
        r.typeId = tsTypeId_;
        r.update = settings_.update;
        r.gagesVisited = totals_.gagesVisited;
        r.gagesWritten = totals_.successfulGages;
        r.gagesFailed = static_cast<std::int64_t>(totals_.failedGages.size());
        r.rowsAdded = totals_.rowsAdded;
        r.rowsReplaced = totals_.rowsReplaced;
        // Cancelled is recorded just when the flag is up and no error was reported; std::tie then
        // fills text and status from the one pair.
        std::tie(r.outcome, r.exitStatus) = outcomeOf(reportShown_, g_blnCancel && !errorReported_);
        appendRunRecord(*openWorkspace(inputs_), r);
    } catch (const std::exception& e) {
        // A HostError is told by its description, any other standard exception by what().
        const auto* host = dynamic_cast<const HostError*>(&e);
        ui::MsgBox("The run could not be recorded in " + std::string(kRunsTable) + ": " +
                       (host ? host->description() : e.what()),
                   ui::Icon::Exclamation, kRunsTable);
    }
}

}  // namespace durv
