// The retrieval run's frame: start and dialog chain, preparation, end, report, clean-up and
// the error report. The gage loop is in gage_visit.cpp.
#include "command/retrieval_run.h"

#include <cmath>

#include "dialogs/frmDURVLayers.h"
#include "gis/filesystem.h"
#include "gis/modUtilsGeneral.h"
#include "retrieval/service_setting.h"
#include "runstate/modGlobals.h"
#include "toolkit/form.h"
#include "toolkit/toolkit.h"

namespace durv {

std::int64_t roundedSeconds(std::chrono::steady_clock::duration d) {
    return static_cast<std::int64_t>(std::nearbyint(std::chrono::duration<double>(d).count()));
}

RetrievalRun::RetrievalRun(RunObserver* observer, RunSettings settings)
    : observer_(observer), settings_(settings) {}

void RetrievalRun::execute() {
    try {
        if (!start() || !prepare()) return;  // cancelled, or nothing to visit: no clean-up
        prepared_ = true;
        if (visitGages() == LoopEnd::AllVisited) {
            if (settings_.dryRun) {
                checkTargetTable();
            } else {
                addTableToMap();
                showReport();
            }
        } else if (g_blnCancel) {
            tellCancel();
        }
        cleanUp();
    } catch (const std::exception& e) {
        const auto* host = dynamic_cast<const HostError*>(&e);
        errorReported_ = true;
        showErrorReport(host ? host->description() : e.what());
        cleanUp();  // a failure here reaches the host
    }
    recordRun();
    waitCursor_.reset();
}

bool RetrievalRun::start() {
    step_ = "1";
    startTime_ = std::chrono::system_clock::now();
    app_ = pApp;
    if (!app_) throwObjectNotSet();
    document_ = app_->document();
    map_ = document_->focusMap();
    waitCursor_ = newMouseCursor();
    waitCursor_->setCursor(esriCursorWait);
    serviceBase_ = serviceBaseAddress();
    interface_ = serviceInterface();

    if (settings_.repeat) {  // the run state holds the answers of the run repeated
        g_blnCancel = false;
        return true;
    }
    return startDialogChain(app_);
}

bool RetrievalRun::prepare() {
    // Step codes set one after another with nothing between them are not dead stores: each
    // names a stage of the run for its failure report, and the codes keep their numbering.
    step_ = "2";
    step_ = "3";
    gageLayer_ = FindLayerByName(g_strLayers.at(0));
    if (!gageLayer_)
        throw HostError(err::ObjectNotSet, "The map has no gage layer named \"" + g_strLayers.at(0) + "\".");
    auto gageClass = gageLayer_->featureClass();
    siteField_ = FindFieldIndex(*gageClass, g_strGageFields.at(0));
    featureIdField_ = FindFieldIndex(*gageClass, g_strGageFields.at(1));
    inputs_ = readInputRecord(g_strInputs);

    step_ = "4";
    beginDate_ = inputs_.beginDate();
    endDate_ = inputs_.endDate();
    bool selected = false;
    OpenLayerCursor(*gageLayer_, features_, featureCount_, selected);
    if (selected) selectedIds_ = gageLayer_->selectionSet().ids();
    if (featureCount_ == 0) {
        ui::MsgBox("No records found in " + gageLayer_->name() + ", exiting", ui::Icon::None, kNoRecordsTitle);
        return false;
    }
    return true;
}

void RetrievalRun::addTableToMap() {
    ui::DoEvents();
    step_ = "Error Adding Table to Map";
    if (map_ && target_ && !IsTableInMap(*target_, *map_)) map_->addTable(target_);
}

void RetrievalRun::showReport() {
    step_ = "17";
    step_ = "Error creating output message";
    const RunReport report = composeRunReport(totals_);
    reportShown_ = report.kind;
    if (observer_) observer_->reportShowing(report);
    ui::MsgBox(report.message);
}

void RetrievalRun::tellCancel() {
    if (!observer_) return;
    RunCancelled cancel;
    cancel.table = inputs_.tableName;
    cancel.geodatabase = joinPath(inputs_.folder, inputs_.databaseName) + ".mdb";
    if (target_) {
        try {
            cancel.rowsKept = target_->rowCount() - rowsBefore_;
        } catch (const HostError&) {
            cancel.rowsKept = totals_.rowsCreated;  // the table cannot count: the finished gages' rows
        }
    }
    observer_->runCancelled(cancel);
}

void RetrievalRun::showErrorReport(const std::string& description) {
    ui::MsgBox(description + "\r\n" + step_, ui::Icon::None, kRunErrorTitle);
}

void RetrievalRun::cleanUp() {
    pageFile_.remove();
    if (document_) {
        if (document_->contentsViewName(document_->currentContentsView()) != "Source")
            document_->setCurrentContentsView(1);
        document_->updateContents();
    }
}

}  // namespace durv
