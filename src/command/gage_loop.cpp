// The gage loop of the retrieval run.
#include "command/gage_loop.h"

#include <chrono>

#include "command/continuous_run.h"
#include "command/gage_offer.h"
#include "command/type_stage.h"
#include "gis/error.h"
#include "gis/filesystem.h"
#include "gis/modUtilsGeneral.h"
#include "retrieval/continuous_pages.h"
#include "retrieval/discharge_url.h"
#include "retrieval/features_discovery.h"
#include "retrieval/page_capture.h"
#include "retrieval/prefetch_setting.h"
#include "retrieval/service_quota.h"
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

GageLoop::GageLoop(RunCommon& run, RunTable& table, UpdatePlanner& planner, const RunRecorder& recorder,
                   std::unique_ptr<ICursor> features, std::int64_t count, int siteField, int featureIdField)
    : run_(run),
      table_(table),
      planner_(planner),
      recorder_(recorder),
      features_(std::move(features)),
      featureCount_(count),
      siteField_(siteField),
      featureIdField_(featureIdField) {}

GageLoop::End GageLoop::visitGages() {
    // What the service's answers say of its request quota, while the gages are visited.
    const QuotaWatch quotaWatch(run_.serviceBase);
    if (prefetchDepth() > 0) {
        prefetch_ = std::make_unique<ui::PagePrefetch>(prefetchDepth() + 1);  // the current one too
        // Every page fetched ahead is the service's own: the key goes with it.
        if (!serviceApiKey().empty()) prefetch_->setRequestHeader(kApiKeyHeader, serviceApiKey());
        // Nothing goes out ahead that the quota would refuse.
        prefetch_->setRequestGate([] { return quotaTakesAnotherRequest(QuotaClock::now()); });
        if (run_.interface == ServiceInterface::Features) prefetch_->setRequestHeader("Accept", kFeaturesAccept);
    }
    // However the loop ends, no page goes on arriving after it.
    const struct PrefetchCloser {
        std::unique_ptr<ui::PagePrefetch>& pool;
        ~PrefetchCloser() { pool.reset(); }
    } closer{prefetch_};
    auto feature = nextFeature();
    // Codes in a row name stages for the failure report (see RetrievalRun::prepare()); they are not dead.
    run_.step = "5";
    run_.step = "6";
    run_.totals = RunTotals{};
    typeStageDone_ = false;

    run_.step = "7";
    std::int64_t position = 0;
    while (feature) {
        GageProgress progress;  // a fresh one for each feature
        progress.position = ++position;
        run_.totals.gagesVisited = position;
        progress.count = featureCount_;
        progress.outcome = visitGage(*feature, progress);
        run_.totals.gages.push_back(progress);
        if (run_.observer) run_.observer->gageDone(progress);
        if (progress.outcome == GageOutcome::EndRun) return End::EndRun;
        // A database that cannot be reached fails every gage after this one alike: the run ends
        // here, as a cancel would, rather than try again for each of them.
        if (progress.outcome == GageOutcome::WriteFailed && table_.table()) {
            if (auto why = table_.table()->unreachable()) {
                unreachable_ = std::move(why);
                return End::EndRun;
            }
        }
        if (isFailure(progress.outcome)) {
            run_.step = "16";
            run_.totals.failedGages.push_back(progress.siteNumber);
            feature = nextFeature();
            if (feature) run_.step = "7";
        } else {
            feature = nextFeature();
            if (!feature) run_.step = "16";
        }
    }
    return End::AllVisited;
}

std::int64_t GageLoop::notVisited() const { return featureCount_ - run_.totals.gagesVisited; }

GageOutcome GageLoop::visitGage(IRow& feature, GageProgress& progress) {
    run_.step = "8";
    ui::DoEvents();
    const Value siteValue = feature.value(siteField_);
    const Value idValue = feature.value(featureIdField_);
    if (isNullOrBlank(siteValue) || isNullOrBlank(idValue)) return GageOutcome::Skipped;
    std::string siteNumber = valueText(siteValue);
    const std::int32_t featureId = featureIdFromValue(idValue);
    progress.featureId = featureId;

    run_.step = "9";
    siteNumber = zeroFillSiteNumber(std::move(siteNumber));
    progress.siteNumber = siteNumber;

    run_.step = "10";
    if (!typeStageDone_ && !serviceIsSet()) return GageOutcome::EndRun;
    if (!typeStageDone_ && !discoverFeatures()) return GageOutcome::EndRun;
    if (!typeStageDone_) {
        typeStageDone_ = true;
        TypeChoice choice;
        if (run_.settings.repeat) {
            choice.proposal = run_.settings.typeId;
            choice.ask = false;
        } else if (run_.settings.update) choice.proposal = recorder_.recordedTypeId();
        choice.registerType = !run_.settings.dryRun;
        choice.series = run_.settings.series;
        choice.proposeSameKind = run_.settings.seriesChosen;
        auto typeId = RunTypeStage(run_.inputs.folder, run_.inputs.databaseName, run_.inputs.tableName, run_.map.get(), run_.step, choice);
        if (!typeId) return GageOutcome::EndRun;
        run_.tsTypeId = *typeId;
    }
    std::string begin = isContinuousRun(run_) ? continuousBegin(run_) : run_.beginDate;
    bool hadRows = false;
    if (run_.settings.update) {
        progress.update = true;
        bool endRun = false;
        auto updateBegin = planner_.beginDate(featureId, hadRows, endRun);
        if (endRun) return GageOutcome::EndRun;
        if (!updateBegin) {
            ++run_.totals.successfulGages;
            return GageOutcome::UpToDate;  // nothing to ask for
        }
        begin = *updateBegin;
    }
    const std::string url = requestUrl(siteNumber, begin);

    if (run_.settings.dryRun) {
        if (asksOffers()) {
            if (const auto offer = askGageOffer(run_.serviceBase, siteNumber, run_.settings.series)) {
                if (offer->listed && !offer->has) progress.seriesMissing = run_.settings.series.words();
                progress.recordBegin = offer->begin;
                progress.recordEnd = offer->end;
            }
        }
        if (run_.observer) run_.observer->requestPlanned(progress, url);
        return GageOutcome::Planned;
    }

    // A used-up quota ends the visits: no request that is certain to be refused goes out. A
    // page fetched ahead while the quota took it is still taken.
    if (!waitForQuota() && !(prefetch_ && prefetch_->hasStarted(url))) {
        const auto now = QuotaClock::now();
        if (const auto until = quotaUsedUpUntil(now)) {
            progress.failure = quotaUsedUpText(*until);
            return GageOutcome::NotVisited;
        }
    }
    if (prefetch_) fetchAhead(url);
    if (!download(url, siteNumber, progress, begin)) {
        if (g_blnCancel) return GageOutcome::EndRun;
        return progress.quotaUsedUp ? GageOutcome::NotVisited : GageOutcome::DownloadFailed;
    }

    run_.step = "11";
    if (!run_.inputs.databaseExists) {
        newAccessWorkspaceFactory()->create(run_.inputs.folder, run_.inputs.databaseName);
        run_.inputs.databaseExists = true;
    }

    run_.step = "12";
    if (!table_.open()) return GageOutcome::EndRun;

    run_.step = "13";
    const auto readStart = Clock::now();
    DataLines lines;
    if (featuresPages_) {
        // The lines the rdb page of these features would hold, as the reader would take them.
        lines.reserve(static_cast<std::size_t>(featuresPages_->records()), 0);
        featuresPages_->forEachDataLine([&lines](std::string_view line) { lines.push_back(line); });
        featuresPages_.reset();
    } else {
        SortData(pageFile_.path, gageError_, lines, run_.app);
    }
    ui::DoEvents();
    if (g_blnCancel) return GageOutcome::EndRun;
    if (lines.empty()) {
        // An update's short request finds no new day: a page of the service without data lines
        // for a gage the table already holds.
        if (run_.settings.update && hadRows && !gageError_) {
            ++run_.totals.successfulGages;
            return GageOutcome::UpToDate;
        }
        if (!gageError_ && asksOffers()) {
            const auto offer = askGageOffer(run_.serviceBase, siteNumber, run_.settings.series);
            if (offer && offer->listed && !offer->has) progress.seriesMissing = run_.settings.series.words();
        }
        return GageOutcome::NoDataLines;
    }

    run_.step = "14";
    run_.step = "14a";
    if (run_.settings.update) {
        const GageOutcome outcome = planner_.write(featureId, lines, progress, gageError_);
        ui::DoEvents();
        run_.step = "15";
        run_.totals.tableSeconds += roundedSeconds(Clock::now() - readStart);
        if (outcome == GageOutcome::Written || outcome == GageOutcome::UpToDate) ++run_.totals.successfulGages;
        return outcome;
    }
    std::int64_t stored = 0;
    PopulateDURVSFTable(table_.table(), featureId, run_.tsTypeId, run_.inputs.featureIdField, run_.inputs.typeField, run_.inputs.dateField,
                        run_.inputs.valueField, lines, gageError_, run_.app, &stored, table_.codeField());
    ui::DoEvents();
    run_.step = "15";
    if (g_blnCancel) return GageOutcome::EndRun;
    // What the table kept: a page whose writing stopped at a bad line, or whose commit was
    // lost, does not count the lines that never became rows.
    run_.totals.rowsCreated += stored;
    run_.totals.rowsAdded += stored;
    progress.rows = stored;
    run_.totals.tableSeconds += roundedSeconds(Clock::now() - readStart);
    if (gageError_) return GageOutcome::WriteFailed;
    ++run_.totals.successfulGages;
    return GageOutcome::Written;
}

// A chosen series asked of the features interface: what a gage offers can be asked of its
// metadata. Today's run (the daily mean discharge, not chosen) asks nothing more.
bool GageLoop::asksOffers() const {
    return run_.interface == ServiceInterface::Features && (run_.settings.seriesChosen || !run_.settings.series.isDefault());
}

// The gage's request (the first page's, with the features interface).
std::string GageLoop::requestUrl(const std::string& siteNumber, const std::string& begin) const {
    if (isContinuousRun(run_)) return continuousWindowUrls(run_, siteNumber, begin).front();
    if (run_.interface == ServiceInterface::Features && run_.featuresForm)
        return FeaturesUrl(*run_.featuresForm, "USGS", siteNumber, begin, run_.endDate, run_.settings.series);
    if (run_.interface == ServiceInterface::Features)
        return FeaturesUrl(run_.serviceBase, "USGS", siteNumber, begin, run_.endDate, run_.settings.series);
    return DischargeUrl(run_.serviceBase, siteNumber, begin, run_.endDate);
}

std::unique_ptr<IRow> GageLoop::nextFeature() {
    if (ahead_.empty()) return features_->nextRow();
    auto feature = std::move(ahead_.front());
    ahead_.pop_front();
    return feature;
}

void GageLoop::fetchAhead(const std::string& currentUrl) {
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
std::optional<std::string> GageLoop::aheadUrl(IRow& feature) {
    try {
        const Value siteValue = feature.value(siteField_);
        const Value idValue = feature.value(featureIdField_);
        if (isNullOrBlank(siteValue) || isNullOrBlank(idValue)) return std::nullopt;
        const std::int32_t featureId = featureIdFromValue(idValue);
        std::string begin = isContinuousRun(run_) ? continuousBegin(run_) : run_.beginDate;
        if (run_.settings.update) {
            auto updateBegin = planner_.beginAhead(featureId);
            if (!updateBegin) return std::nullopt;
            begin = *updateBegin;
        }
        return requestUrl(zeroFillSiteNumber(valueText(siteValue)), begin);
    } catch (const HostError&) {
        return std::nullopt;
    }
}

bool GageLoop::serviceIsSet() {
    if (run_.serviceBase.empty()) {
        ui::MsgBox(kServiceNotSetMessage, ui::Icon::Exclamation, kServiceNotSetTitle);
        return false;
    }
    try {
        // The rdb interface takes a base address; only the features interface's root has a path.
        normalServiceBaseAddress(run_.serviceBase, run_.interface);
    } catch (const HostError& e) {
        ui::MsgBox(e.description(), ui::Icon::Exclamation, kServiceNotSetTitle);
        return false;
    }
    return true;
}

bool GageLoop::discoverFeatures() {
    if (run_.interface != ServiceInterface::Features || run_.featuresForm) return true;
    try {
        const auto found = discoverFeaturesApi(run_.serviceBase, run_.settings.series, FetchServiceDocument);
        if (!found) return false;  // the user ended the run
        for (const std::string& line : found->findings)
            if (run_.observer) run_.observer->serviceFound(line);
        run_.featuresForm = found->form;
        return true;
    } catch (const HostError& e) {
        ui::MsgBox(e.description(), ui::Icon::Exclamation, kFeaturesApiTitle);
        return false;
    }
}

// The page capture with its timing; true when the page text is in the temporary file, else
// the progress's failure may say why.
bool GageLoop::download(const std::string& url, const std::string& siteNumber, GageProgress& progress,
                        const std::string& begin) {
    run_.step = "Error Retreiving Data";
    gageError_ = false;
    if (pageFile_.path.empty()) pageFile_ = claimPageFile(run_.inputs.folder);
    const auto start = Clock::now();
    ui::DoEvents();
    run_.step = "10o";
    DownloadNotes notes;
    const bool continuous = isContinuousRun(run_);
    DownloadRequest request{run_.interface, continuous ? run_.beginDate : begin, run_.endDate, run_.settings.series, {}, 0,
                            run_.featuresForm ? run_.featuresForm->largestLimit : std::nullopt};
    if (continuous) {
        request.windowUrls = continuousWindowUrls(run_, siteNumber, begin);
        request.maxRecords = continuousRecordsForPeriod(instantSeconds(begin), continuousEndSeconds(run_));
    }
    request.pagesInMemory = true;
    DownloadGageData(url, pageFile_.path, siteNumber, gageError_, &notes, request);
    featuresPages_ = std::move(notes.pages);
    progress.failure = std::move(notes.failure);
    progress.refused = notes.refused;
    progress.outsidePeriod = notes.outsidePeriod;
    progress.httpStatus = notes.httpStatus;
    progress.pageNotSaved = notes.notSaved;
    progress.webPage = notes.webPage;
    progress.quotaUsedUp = notes.quotaUsedUp;
    run_.step = "10p";
    ui::DoEvents();
    run_.totals.webSeconds += roundedSeconds(Clock::now() - start);
    return !g_blnCancel && !gageError_;
}

}  // namespace durv
