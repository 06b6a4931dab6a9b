// The retrieval run's frame: start and dialog chain, preparation, end, report, clean-up and
// the error report. The gage loop is in gage_loop.cpp.
#include "command/retrieval_run.h"

#include <cmath>

#include "command/continuous_run.h"
#include "dialogs/frmDURVLayers.h"
#include "gis/filesystem.h"
#include "gis/modUtilsGeneral.h"
#include "retrieval/service_setting.h"
#include "runstate/modGlobals.h"
#include "toolkit/form.h"
#include "toolkit/toolkit.h"

namespace durv {

// With the default rounding mode a half goes to the even number: 2.5 s gives 2 and 3.5 s gives 4.
// Durations are rounded before they are summed, so ten waits of 0.4 s add up to 0.
std::int64_t roundedSeconds(std::chrono::steady_clock::duration d) {
    return static_cast<std::int64_t>(std::nearbyint(std::chrono::duration<double>(d).count()));
}

RetrievalRun::RetrievalRun(RunObserver* observer, RunSettings settings) {
    run_.observer = observer;
    run_.settings = settings;
}

void RetrievalRun::execute() {
    try {
        // The order matters: prepare() reads the layer, fields and inputs that the dialogs opened
        // by start() leave in the globals. Once both succeed loop_ is set, and the code below
        // relies on that.
        if (!start() || !prepare()) return;  // cancelled, or nothing to visit: no clean-up
        const GageLoop::End end = loop_->visitGages();
        // Done for a run that ended early as well, so a new table with only some of its gages is
        // indexed too.
        if (!run_.settings.dryRun) table_.indexIfNew();
        if (end == GageLoop::End::AllVisited) {
            if (run_.settings.dryRun) {
                table_.check();
            } else {
                addTableToMap();
                showReport();
            }
        } else if (g_blnCancel || loop_->unreachable()) {
            tellCancel();
        }
        // Still inside the try: if this throws, the error is reported and the clean-up runs a
        // second time from the handler.
        cleanUp();
    } catch (const std::exception& e) {
        // The cast gives null for a standard exception that is not a HostError, such as the
        // out_of_range of an empty list; its what() is shown instead.
        const auto* host = dynamic_cast<const HostError*>(&e);
        recorder_.errorReported();
        showErrorReport(host ? host->description() : e.what());
        cleanUp();  // a failure here reaches the host
    }
    // After the handler, so a run that failed and was reported is recorded like one that finished.
    recorder_.record(table_);
    waitCursor_.reset();
}

bool RetrievalRun::start() {
    run_.step = "1";
    recorder_.started();
    run_.app = pApp;
    if (!run_.app) throwObjectNotSet();
    document_ = run_.app->document();
    run_.map = document_->focusMap();
    waitCursor_ = newMouseCursor();
    waitCursor_->setCursor(esriCursorWait);
    run_.serviceBase = serviceBaseAddress();
    run_.interface = serviceInterface();
    // Tested before the dialogs open, so nobody fills them in for a series the interface cannot be
    // asked for.
    if (const auto refusal = seriesRefusal(run_.interface, run_.settings.series)) {
        std::string text = *refusal + ". Choose the features interface (in Settings; durv run: --interface "
                                      "features) to ask for it.";
        text.front() = 'T';  // "the rdb interface ..." begins the message
        ui::MsgBox(text, ui::Icon::Exclamation, kRunErrorTitle);
        return false;
    }

    if (run_.settings.repeat) {  // the run state holds the answers of the run repeated
        // The flag is shared by the whole process and may still be set from an earlier cancelled
        // run; left so, it would end this run at its first gage.
        g_blnCancel = false;
        return true;
    }
    return startDialogChain(run_.app);
}

bool RetrievalRun::prepare() {
    // Step codes set one after another with nothing between them are not dead stores: each
    // names a stage of the run for its failure report, and the codes keep their numbering.
    run_.step = "2";
    run_.step = "3";
    // at() throws on an empty list, which execute() turns into an error report with step 3.
    run_.gageLayer = FindLayerByName(g_strLayers.at(0));
    auto& gageLayer = run_.gageLayer;
    if (!gageLayer)
        throw HostError(err::ObjectNotSet, "The map has no gage layer named \"" + g_strLayers.at(0) + "\".");
    auto gageClass = gageLayer->featureClass();
    // The first chosen field holds the site number, the second the feature ID; swapping them would
    // send IDs to the service as sites.
    const int siteField = FindFieldIndex(*gageClass, g_strGageFields.at(0));
    const int featureIdField = FindFieldIndex(*gageClass, g_strGageFields.at(1));
    run_.inputs = readInputRecord(g_strInputs);

    run_.step = "4";
    run_.beginDate = run_.inputs.beginDate();
    run_.endDate = run_.inputs.endDate();
    bool selected = false;
    std::unique_ptr<ICursor> features;
    std::int64_t featureCount = 0;
    // Fills the cursor, the number of features and whether they come from a selection.
    OpenLayerCursor(*gageLayer, features, featureCount, selected);
    if (featureCount == 0) {
        ui::MsgBox("No records found in " + gageLayer->name() + ", exiting", ui::Icon::None, kNoRecordsTitle);
        return false;
    }
    if (!tableTakesSeries(run_)) return false;
    // The selected IDs are handed over only when the cursor runs over a selection; an empty list
    // stands for the whole layer.
    recorder_.prepared(selected ? gageLayer->selectionSet().ids() : std::vector<std::int64_t>{});
    // Built last, when the inputs and dates in run_ are filled in. The cursor moves into the loop,
    // so features is empty afterwards.
    loop_ = std::make_unique<GageLoop>(run_, table_, planner_, recorder_, std::move(features), featureCount, siteField,
                                       featureIdField);
    return true;
}

void RetrievalRun::addTableToMap() {
    ui::DoEvents();
    run_.step = "Error Adding Table to Map";
    // There is no table when no gage got as far as opening one. The test for presence keeps a
    // repeated run from adding the same table twice.
    if (run_.map && table_.table() && !IsTableInMap(*table_.table(), *run_.map)) run_.map->addTable(table_.table());
}

void RetrievalRun::showReport() {
    run_.step = "17";
    run_.step = "Error creating output message";
    const RunReport report = composeRunReport(run_.totals);
    // The recorder and the observer get the report before the message box opens, so neither has to
    // wait for it to be closed.
    recorder_.reportShown(report.kind);
    if (run_.observer) run_.observer->reportShowing(report);
    ui::MsgBox(report.message);
}

void RetrievalRun::tellCancel() {
    if (!run_.observer) return;
    RunCancelled cancel;
    cancel.table = run_.inputs.tableName;
    if (loop_->unreachable()) {
        cancel.unreachable = *loop_->unreachable();
        cancel.notVisited = loop_->notVisited();
    }
    cancel.geodatabase = geodatabaseFilePath(run_.inputs.folder, run_.inputs.databaseName);
    if (table_.table()) {
        try {
            // The table may have held rows before the run: 1200 now and 1000 then means 200 kept.
            cancel.rowsKept = table_.table()->rowCount() - table_.rowsBefore();
        } catch (const HostError&) {
            cancel.rowsKept = run_.totals.rowsCreated;  // the table cannot count: the finished gages' rows
        }
    }
    run_.observer->runCancelled(cancel);
}

void RetrievalRun::showErrorReport(const std::string& description) {
    // The step code goes on a line of its own below the description, which is why run_.step is set
    // ahead of each stage.
    ui::MsgBox(description + "\r\n" + run_.step, ui::Icon::None, kRunErrorTitle);
}

void RetrievalRun::cleanUp() {
    // A failure in start() or early in prepare() also leads here, when the loop, and perhaps the
    // document, does not exist yet.
    if (loop_) loop_->removePageFile();
    if (document_) {
        if (document_->contentsViewName(document_->currentContentsView()) != "Source")
            document_->setCurrentContentsView(1);
        document_->updateContents();
    }
}

}  // namespace durv
