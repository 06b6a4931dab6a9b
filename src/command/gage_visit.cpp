// The gage loop of the retrieval run: for each feature its values, the request, the type
// stage before the first download, the download, the geodatabase and table, the reading
// and the writing, each stage under its step code.
#include <chrono>

#include "command/retrieval_run.h"
#include "command/type_stage.h"
#include "gis/filesystem.h"
#include "gis/modUtilsGeneral.h"
#include "retrieval/discharge_url.h"
#include "retrieval/page_capture.h"
#include "retrieval/prefetch_setting.h"
#include "retrieval/service_setting.h"
#include "runstate/modGlobals.h"
#include "timeseries/modMorvane.h"
#include "timeseries/modUSGSData.h"
#include "toolkit/toolkit.h"

namespace durv {

using Clock = std::chrono::steady_clock;

namespace {
// Null, or a text of blanks only: sources without Nulls (CSV, some shapefiles) leave a
// missing site number or feature ID as such a text.
bool isNullOrBlank(const Value& value) {
    if (isNull(value)) return true;
    const auto* text = std::get_if<std::string>(&value);
    return text && text->find_first_not_of(" \t\r\n") == std::string::npos;
}
}  // namespace

RetrievalRun::LoopEnd RetrievalRun::visitGages() {
    if (prefetchDepth() > 0) {
        prefetch_ = std::make_unique<ui::PagePrefetch>(prefetchDepth() + 1);  // the current one too
        // Every page fetched ahead is the service's own: the key goes with it.
        if (!serviceApiKey().empty()) prefetch_->setRequestHeader(kApiKeyHeader, serviceApiKey());
    }
    // However the loop ends, no page goes on arriving after it.
    const struct PrefetchCloser {
        std::unique_ptr<ui::PagePrefetch>& pool;
        ~PrefetchCloser() { pool.reset(); }
    } closer{prefetch_};
    auto feature = nextFeature();
    // Codes in a row name stages for the failure report (see prepare()); they are not dead.
    step_ = "5";
    step_ = "6";
    totals_ = RunTotals{};
    typeStageDone_ = false;

    step_ = "7";
    std::int64_t position = 0;
    while (feature) {
        GageProgress progress;  // a fresh one for each feature
        progress.position = ++position;
        totals_.gagesVisited = position;
        progress.count = featureCount_;
        progress.outcome = visitGage(*feature, progress);
        totals_.gages.push_back(progress);
        if (observer_) observer_->gageDone(progress);
        if (progress.outcome == GageOutcome::EndRun) return LoopEnd::EndRun;
        if (isFailure(progress.outcome)) {
            step_ = "16";
            totals_.failedGages.push_back(progress.siteNumber);
            feature = nextFeature();
            if (feature) step_ = "7";
        } else {
            feature = nextFeature();
            if (!feature) step_ = "16";
        }
    }
    return LoopEnd::AllVisited;
}

GageOutcome RetrievalRun::visitGage(IRow& feature, GageProgress& progress) {
    step_ = "8";
    ui::DoEvents();
    const Value siteValue = feature.value(siteField_);
    const Value idValue = feature.value(featureIdField_);
    if (isNullOrBlank(siteValue) || isNullOrBlank(idValue)) return GageOutcome::Skipped;
    std::string siteNumber = valueText(siteValue);
    const std::int32_t featureId = featureIdFromValue(idValue);
    progress.featureId = featureId;

    step_ = "9";
    siteNumber = zeroFillSiteNumber(std::move(siteNumber));
    progress.siteNumber = siteNumber;

    step_ = "10";
    if (!typeStageDone_ && !serviceIsSet()) return GageOutcome::EndRun;
    if (!typeStageDone_) {
        typeStageDone_ = true;
        TypeChoice choice;
        if (settings_.repeat) {
            choice.proposal = settings_.typeId;
            choice.ask = false;
        } else if (settings_.update) choice.proposal = recordedTypeId();
        choice.registerType = !settings_.dryRun;
        choice.series = settings_.series;
        auto typeId = RunTypeStage(inputs_.folder, inputs_.databaseName, inputs_.tableName, map_.get(), step_, choice);
        if (!typeId) return GageOutcome::EndRun;
        tsTypeId_ = *typeId;
    }
    std::string begin = beginDate_;
    bool hadRows = false;
    if (settings_.update) {
        progress.update = true;
        bool endRun = false;
        auto updateBegin = updateBeginDate(featureId, hadRows, endRun);
        if (endRun) return GageOutcome::EndRun;
        if (!updateBegin) {
            ++totals_.successfulGages;
            return GageOutcome::UpToDate;  // nothing to ask for
        }
        begin = *updateBegin;
    }
    const std::string url = requestUrl(siteNumber, begin);

    if (settings_.dryRun) {
        if (observer_) observer_->requestPlanned(progress, url);
        return GageOutcome::Planned;
    }

    if (prefetch_) fetchAhead(url);
    if (!download(url, siteNumber, progress)) return g_blnCancel ? GageOutcome::EndRun : GageOutcome::DownloadFailed;

    step_ = "11";
    if (!inputs_.databaseExists) {
        newAccessWorkspaceFactory()->create(inputs_.folder, inputs_.databaseName);
        inputs_.databaseExists = true;
    }

    step_ = "12";
    if (!openTargetTable()) return GageOutcome::EndRun;

    step_ = "13";
    const auto readStart = Clock::now();
    DataLines lines;
    SortData(pageFile_.path, gageError_, lines, app_);
    ui::DoEvents();
    if (g_blnCancel) return GageOutcome::EndRun;
    if (lines.empty()) {
        // An update's short request finds no new day: a page of the service without data lines
        // for a gage the table already holds.
        if (settings_.update && hadRows && !gageError_) {
            ++totals_.successfulGages;
            return GageOutcome::UpToDate;
        }
        return GageOutcome::NoDataLines;
    }

    step_ = "14";
    step_ = "14a";
    if (settings_.update) {
        const GageOutcome outcome = writeUpdate(featureId, lines, progress);
        ui::DoEvents();
        step_ = "15";
        totals_.tableSeconds += roundedSeconds(Clock::now() - readStart);
        if (outcome == GageOutcome::Written || outcome == GageOutcome::UpToDate) ++totals_.successfulGages;
        return outcome;
    }
    std::int64_t stored = 0;
    PopulateDURVSFTable(target_, featureId, tsTypeId_, inputs_.featureIdField, inputs_.typeField, inputs_.dateField,
                        inputs_.valueField, lines, gageError_, app_, &stored, codeField_);
    ui::DoEvents();
    step_ = "15";
    if (g_blnCancel) return GageOutcome::EndRun;
    const auto rows = static_cast<std::int64_t>(lines.size());
    totals_.rowsCreated += rows;
    totals_.rowsAdded += stored;
    progress.rows = stored;
    totals_.tableSeconds += roundedSeconds(Clock::now() - readStart);
    if (gageError_) return GageOutcome::WriteFailed;
    ++totals_.successfulGages;
    return GageOutcome::Written;
}

// The gage's request (the first page's, with the features interface).
std::string RetrievalRun::requestUrl(const std::string& siteNumber, const std::string& begin) const {
    if (interface_ == ServiceInterface::Features)
        return FeaturesUrl(serviceBase_, "USGS", siteNumber, begin, endDate_, settings_.series);
    return DischargeUrl(serviceBase_, siteNumber, begin, endDate_);
}

std::unique_ptr<IRow> RetrievalRun::nextFeature() {
    if (ahead_.empty()) return features_->nextRow();
    auto feature = std::move(ahead_.front());
    ahead_.pop_front();
    return feature;
}

void RetrievalRun::fetchAhead(const std::string& currentUrl) {
    // The first time, the current gage's page is named too: the pool then sends every
    // request in visiting order. Later ones were named when they were read ahead.
    if (prefetch_->held() == 0) prefetch_->prefetch(currentUrl);
    while (prefetch_->held() < prefetch_->depth()) {
        auto feature = features_->nextRow();
        if (!feature) return;
        if (auto url = aheadUrl(*feature)) prefetch_->prefetch(*url);
        ahead_.push_back(std::move(feature));
    }
}

// As the visit will compute it; a feature whose values fail to convert is left to its visit,
// where the failure is reported.
std::optional<std::string> RetrievalRun::aheadUrl(IRow& feature) {
    try {
        const Value siteValue = feature.value(siteField_);
        const Value idValue = feature.value(featureIdField_);
        if (isNullOrBlank(siteValue) || isNullOrBlank(idValue)) return std::nullopt;
        const std::int32_t featureId = featureIdFromValue(idValue);
        std::string begin = beginDate_;
        if (settings_.update) {
            auto updateBegin = updateBeginAhead(featureId);
            if (!updateBegin) return std::nullopt;
            begin = *updateBegin;
        }
        return requestUrl(zeroFillSiteNumber(valueText(siteValue)), begin);
    } catch (const HostError&) {
        return std::nullopt;
    }
}

bool RetrievalRun::serviceIsSet() {
    if (!serviceBase_.empty()) return true;
    ui::MsgBox(kServiceNotSetMessage, ui::Icon::Exclamation, kServiceNotSetTitle);
    return false;
}

// The page capture with its timing; true when the page text is in the temporary file, else
// the progress's failure may say why.
bool RetrievalRun::download(const std::string& url, const std::string& siteNumber, GageProgress& progress) {
    step_ = "Error Retreiving Data";
    gageError_ = false;
    if (pageFile_.path.empty()) pageFile_ = claimPageFile(inputs_.folder);
    const auto start = Clock::now();
    ui::DoEvents();
    step_ = "10o";
    DownloadNotes notes;
    DownloadGageData(url, pageFile_.path, siteNumber, gageError_, &notes,
                     DownloadRequest{interface_, beginDate_, endDate_, settings_.series});
    progress.failure = std::move(notes.failure);
    progress.httpStatus = notes.httpStatus;
    progress.pageNotSaved = notes.notSaved;
    step_ = "10p";
    ui::DoEvents();
    totals_.webSeconds += roundedSeconds(Clock::now() - start);
    return !g_blnCancel && !gageError_;
}

// A dry run's look at the table the first download would open: an existing one must open, as
// it would then; one that does not exist yet would be created, and is not.
void RetrievalRun::checkTargetTable() {
    step_ = "12";
    if (!inputs_.databaseExists || !inputs_.tableExists) return;
    if (!OpenMdbTable(inputs_.folder, inputs_.databaseName, inputs_.tableName))
        ui::MsgBox(joinPath(joinPath(inputs_.folder, inputs_.databaseName), inputs_.tableName) + " could not be opened.",
                   ui::Icon::None, kTableCreationErrorTitle);
}

// Opens the time series table once per run, creating it at most once; false after the
// "Table Creation Error" message. The open table serves every later gage of the run.
bool RetrievalRun::openTargetTable() {
    if (target_) return true;
    if (inputs_.tableExists) {
        const bool first = !target_;
        target_ = OpenMdbTable(inputs_.folder, inputs_.databaseName, inputs_.tableName);
        if (!target_) {
            ui::MsgBox(joinPath(joinPath(inputs_.folder, inputs_.databaseName), inputs_.tableName) +
                           " could not be opened.",
                       ui::Icon::None, kTableCreationErrorTitle);
            return false;
        }
        // What was there before the run, so that a cancel can say how many rows it kept.
        if (first) rowsBefore_ = target_->rowCount();
        codeField_ = findCodeField(target_->fields());
        return true;
    }
    target_ = MakeTSTable(inputs_.tableName, inputs_.folder, inputs_.databaseName, settings_.keepCodes);
    if (!target_) {
        ui::MsgBox(inputs_.tableName + " could not be created.", ui::Icon::None, kTableCreationErrorTitle);
        return false;
    }
    inputs_.tableExists = true;
    inputs_.featureIdField = 1;
    inputs_.typeField = 2;
    inputs_.dateField = 3;
    inputs_.valueField = 4;
    codeField_ = findCodeField(target_->fields());
    return true;
}

}  // namespace durv
