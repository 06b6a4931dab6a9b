// The gage loop of the retrieval run.
#include "command/gage_loop.h"

#include <algorithm>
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

constexpr const char* kTypeIdTakenTitle = "TSTypeID Taken";

// False, having said why, when another series already went into the table under the type
// identifier the run was given: its rows could not be told apart from the run's. An update
// run repeats what its table recorded and is not stopped here.
bool typeIdIsFree(const RunCommon& run, const RunRecorder& recorder, std::int32_t typeId) {
    if (run.settings.update || run.settings.repeat) return true;
    const auto other = recorder.otherSeriesUnder(typeId);
    if (!other) return true;
    const InputRecord& inputs = run.inputs;
    const bool typeTable = TableExists(inputs.folder, inputs.databaseName, "TSType");
    ui::MsgBox("The table " + inputs.tableName + " holds " + other->words() + " under TSTypeID " +
                   std::to_string(typeId) + ", and rows of " + run.settings.series.words() +
                   " under the same identifier could not be told apart from them. " +
                   (typeTable ? "Give this series a TSTypeID of its own, or write it into another table."
                              : "The geodatabase has no TSType table to give each series an identifier of its own: "
                                "write this series into another table, or add a TSType table to the geodatabase."),
               ui::Icon::Exclamation, kTypeIdTakenTitle);
    return false;
}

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
      featureIdField_(featureIdField),
      batchSize_(std::max<std::size_t>(run.settings.batch, 1)) {}

GageLoop::End GageLoop::visitGages() {
    // What the service's answers say of its request quota, while the gages are visited.
    const QuotaWatch quotaWatch(run_.serviceBase);
    const std::size_t depth =
        isContinuousRun(run_) ? std::min(prefetchDepth(), kContinuousPrefetchDepth) : prefetchDepth();
    if (depth > 0) {
        prefetch_ = std::make_unique<ui::PagePrefetch>(depth + 1);  // the current one too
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
        if (!typeId || !typeIdIsFree(run_, recorder_, *typeId)) return GageOutcome::EndRun;
        run_.tsTypeId = *typeId;
    }
    std::string begin = isContinuousRun(run_) ? continuousBegin(run_) : run_.beginDate;
    bool hadRows = false;
    if (run_.settings.update) {
        progress.update = true;
        bool endRun = false;
        std::optional<std::string> updateBegin;
        try {
            updateBegin = planner_.beginDate(featureId, hadRows, endRun);
        } catch (...) {
            // Its stored days could not be read (a database gone, a lost connection): the gage
            // fails alone, and the loop sees whether the target can still be reached.
            planner_.reportFailure();
            return GageOutcome::WriteFailed;
        }
        if (endRun) return GageOutcome::EndRun;
        if (!updateBegin) {
            ++run_.totals.successfulGages;
            return GageOutcome::UpToDate;  // nothing to ask for
        }
        begin = *updateBegin;
    }
    const std::string url = requestUrl(siteNumber, begin);
    const BatchMember self{progress.position, siteNumber, begin};
    // A gage asked together with those before it: its days came with theirs.
    const bool received = received_ && receivedPositions_.count(self.position) && received_->asked(siteNumber);
    std::optional<BatchRequest> batch;
    // In a dry run a gage of the batch of those before it goes out with their request.
    const bool plannedBefore = run_.settings.dryRun && batching() && !planned_.empty() &&
                               planned_.front().holds(self.position) &&
                               planned_.front().members().front().position < self.position;
    if (!received && batching() && !plannedBefore) batch = batchFor(self);
    const std::string& sent = batch ? batch->url : url;

    if (run_.settings.dryRun) {
        if (asksOffers()) {
            if (const auto offer = askGageOffer(run_.serviceBase, siteNumber, run_.settings.series)) {
                if (offer->listed && !offer->has) progress.seriesMissing = run_.settings.series.words();
                progress.recordBegin = offer->begin;
                progress.recordEnd = offer->end;
            }
        }
        if (run_.observer && !plannedBefore) run_.observer->requestPlanned(progress, sent);
        return GageOutcome::Planned;
    }

    if (!received) {
        // A used-up quota ends the visits: no request that is certain to be refused goes out. A
        // page fetched ahead while the quota took it is still taken.
        if (!waitForQuota() && !(prefetch_ && prefetch_->hasStarted(sent))) {
            const auto now = QuotaClock::now();
            if (const auto until = quotaUsedUpUntil(now)) {
                progress.failure = quotaUsedUpText(*until);
                return GageOutcome::NotVisited;
            }
        }
        if (prefetch_ && batching()) fetchBatchesAhead(sent);
        else if (prefetch_) fetchAhead(sent);
        const bool downloaded = batch ? downloadBatch(*batch, url, siteNumber, progress, begin)
                                      : download(url, siteNumber, progress, begin);
        if (!downloaded) {
            if (g_blnCancel) return GageOutcome::EndRun;
            return progress.quotaUsedUp ? GageOutcome::NotVisited : GageOutcome::DownloadFailed;
        }
    }
    // The gage's days among its batch's: refused alone when its own features could not be right.
    const FeaturesPages* batchPages =
        !featuresPages_ && received_ && received_->asked(siteNumber) && (received || batch) ? received_.get() : nullptr;
    if (batchPages) {
        gageError_ = false;
        progress.outsidePeriod = batchPages->outsidePeriod(siteNumber);
        if (const auto& why = batchPages->refusal(siteNumber)) {
            progress.failure = *why;
            progress.refused = true;
            return GageOutcome::DownloadFailed;
        }
        // Until an answer to a list has held days of two of its gages, a gage without days in
        // it may be one the server left out (a server may take a list as one value, or its
        // first value only): asked alone, it tells.
        if (!listsTaken_ && batchPages->records(siteNumber, begin) == 0) {
            batchPages = nullptr;
            if (!waitForQuota()) {
                if (const auto until = quotaUsedUpUntil(QuotaClock::now())) {
                    progress.failure = quotaUsedUpText(*until);
                    return GageOutcome::NotVisited;
                }
            }
            if (!download(url, siteNumber, progress, begin)) {
                if (g_blnCancel) return GageOutcome::EndRun;
                return progress.quotaUsedUp ? GageOutcome::NotVisited : GageOutcome::DownloadFailed;
            }
            if (featuresPages_ && featuresPages_->records() > 0)
                stopBatching("the service does not take a list of gages: it answered one without the days of " +
                             siteNumber + ", which it has for the gage alone");
        }
    }

    run_.step = "11";
    if (!run_.inputs.databaseExists) {
        try {
            newAccessWorkspaceFactory()->create(run_.inputs.folder, run_.inputs.databaseName);
        } catch (const HostError& e) {
            // Another run made it since this one began (a geodatabase appears whole under its
            // name): the table goes into it as into any that exists.
            if (e.number() != err::FileAlreadyExists) throw;
        }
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
    } else if (continuousPages_) {
        lines.reserve(static_cast<std::size_t>(continuousPages_->records()), continuousPages_->dataLineCharacters());
        continuousPages_->forEachDataLine([&lines](std::string_view line) { lines.push_back(line); });
        continuousPages_.reset();
    } else if (batchPages) {
        // Its own days only: a batch asks from the earliest first day of its gages.
        lines.reserve(static_cast<std::size_t>(batchPages->records(siteNumber, begin)), 0);
        batchPages->forEachDataLine(siteNumber, begin, [&lines](std::string_view line) { lines.push_back(line); });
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
    if (ahead_.empty()) {
        auto feature = features_->nextRow();
        if (feature) ++read_;
        return feature;
    }
    auto feature = std::move(ahead_.front());
    ahead_.pop_front();
    if (named_ > 0) --named_;
    return feature;
}

IRow* GageLoop::featureAhead(std::int64_t position) {
    const std::int64_t current = read_ - static_cast<std::int64_t>(ahead_.size());
    if (position <= current) return nullptr;
    while (static_cast<std::int64_t>(ahead_.size()) < position - current) {
        auto feature = features_->nextRow();
        if (!feature) return nullptr;
        ++read_;
        ahead_.push_back(std::move(feature));
    }
    return ahead_[static_cast<std::size_t>(position - current - 1)].get();
}

void GageLoop::fetchAhead(const std::string& currentUrl) {
    // The first time, the current gage's page is named too: the pool then sends every
    // request in visiting order. Later ones were named when they were read ahead (or, read
    // ahead for batches that were given up, are named first now).
    if (prefetch_->held() == 0) prefetch_->prefetch(currentUrl);
    while (prefetch_->held() < prefetch_->depth()) {
        if (named_ == ahead_.size()) {
            auto feature = features_->nextRow();
            if (!feature) return;
            ++read_;
            ahead_.push_back(std::move(feature));
        }
        IRow& feature = *ahead_[named_++];
        if (auto url = aheadUrl(feature)) prefetch_->prefetch(*url);
    }
}

// As the visit will compute it; a feature whose values fail to convert is left to its visit,
// where the failure is reported.
std::optional<std::string> GageLoop::aheadUrl(IRow& feature) {
    if (auto member = memberAhead(feature, 0)) return requestUrl(member->site, member->begin);
    return std::nullopt;
}

std::optional<BatchMember> GageLoop::memberAhead(IRow& feature, std::int64_t position) {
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
        return BatchMember{position, zeroFillSiteNumber(valueText(siteValue)), std::move(begin)};
    } catch (const HostError&) {
        return std::nullopt;
    }
}

bool GageLoop::batching() const {
    return batchSize_ > 1 && run_.interface == ServiceInterface::Features && run_.featuresForm &&
           !isContinuousRun(run_);
}

std::optional<BatchRequest> GageLoop::batchFor(const BatchMember& self) {
    while (!planned_.empty() && planned_.front().lastPosition() < self.position) planned_.pop_front();
    if (planned_.empty() || !planned_.front().holds(self.position)) {
        // Planned afresh from this gage: pages named for the old plans are not needed.
        if (prefetch_ && std::any_of(planned_.begin(), planned_.end(), [](const GageBatch& b) { return b.named; }))
            prefetch_->cancelAll();
        planned_.clear();
        planNext(self);
    }
    const FeaturesRequestForm& form = *run_.featuresForm;
    BatchRequest request = batchRequest(planned_.front(), self.position, form, run_.endDate, run_.settings.series,
                                        batchPageLimit(form));
    if (request.sites.size() < 2) return std::nullopt;  // alone, as without batches
    if (!batchesSaid_ && run_.observer) {
        batchesSaid_ = true;
        run_.observer->serviceFound("gages asked together: up to " + std::to_string(batchSize_) +
                                    " in one request, no more than a page of " + std::to_string(batchPageLimit(form)) +
                                    " days holds");
    }
    return request;
}

bool GageLoop::planNext(std::optional<BatchMember> first) {
    // Gages to look at past the current one for a batch's members, at most: an update's gages
    // that need nothing are not held in memory by the thousand.
    constexpr std::int64_t kLookAhead = 2000;
    const FeaturesRequestForm& form = *run_.featuresForm;
    const std::int64_t current = read_ - static_cast<std::int64_t>(ahead_.size());
    GageBatch batch;
    if (first) {
        batch.add(*first, batchSize_, form, run_.endDate);
        plannedUpTo_ = first->position;
    }
    while (batch.members().size() < batchSize_ && plannedUpTo_ - current < kLookAhead) {
        const std::int64_t position = plannedUpTo_ + 1;
        IRow* feature = featureAhead(position);
        if (!feature) break;
        const auto member = memberAhead(*feature, position);
        if (member && !batch.add(*member, batchSize_, form, run_.endDate)) break;
        plannedUpTo_ = position;
    }
    if (batch.empty()) return false;
    planned_.push_back(std::move(batch));
    return true;
}

void GageLoop::fetchBatchesAhead(const std::string& currentUrl) {
    // Each batch's page is large; two ahead keep the service busy while one is written.
    constexpr std::size_t kBatchesAhead = 2;
    if (prefetch_->held() == 0) prefetch_->prefetch(currentUrl);
    const FeaturesRequestForm& form = *run_.featuresForm;
    for (std::size_t next = 1; next <= kBatchesAhead && prefetch_->held() < prefetch_->depth(); ++next) {
        if (next >= planned_.size() && !planNext()) return;
        GageBatch& ahead = planned_[next];
        if (ahead.named) continue;
        const BatchRequest request = batchRequest(ahead, ahead.members().front().position, form, run_.endDate,
                                                  run_.settings.series, batchPageLimit(form));
        prefetch_->prefetch(request.sites.size() > 1 ? request.url
                                                     : requestUrl(request.sites.front(), request.begin));
        ahead.named = true;
    }
}

void GageLoop::stopBatching(const std::string& why) {
    if (batchSize_ == 1) return;
    batchSize_ = 1;
    planned_.clear();
    received_.reset();
    receivedPositions_.clear();
    // The pages named for batches are not needed; the gages read ahead are named alone.
    if (prefetch_) prefetch_->cancelAll();
    named_ = 0;
    if (run_.observer) run_.observer->serviceFound(why + "; each gage is asked alone from now on");
}

bool GageLoop::downloadBatch(const BatchRequest& batch, const std::string& url, const std::string& siteNumber,
                             GageProgress& progress, const std::string& begin) {
    received_.reset();
    receivedPositions_.clear();
    if (!download(batch.url, siteNumber, progress, batch.begin, batch.sites)) {
        if (g_blnCancel || !listRefused_) return false;
        stopBatching("the service does not take a list of gages: its answer to one held features of a site not "
                     "asked for (" + progress.failure + ")");
        GageProgress fresh;  // the refused list's failure is not this gage's
        fresh.position = progress.position;
        fresh.count = progress.count;
        fresh.siteNumber = progress.siteNumber;
        fresh.featureId = progress.featureId;
        fresh.update = progress.update;
        progress = std::move(fresh);
        return download(url, siteNumber, progress, begin);
    }
    std::unique_ptr<FeaturesPages> pages = std::move(featuresPages_);
    const std::set<std::int64_t> positions(batch.positions.begin(), batch.positions.end());
    std::size_t sitesWithDays = 0;
    if (pages)
        for (const std::string& site : batch.sites)
            if (pages->records(site, {}) > 0) ++sitesWithDays;
    if (sitesWithDays >= 2) listsTaken_ = true;
    if (pages) {
        received_ = std::move(pages);
        receivedPositions_ = positions;
        return true;
    }
    // An error page instead of features: a server that refuses a list answers so. The gage
    // alone tells.
    const std::string answered = "it answered one with an error page (HTTP " + std::to_string(progress.httpStatus) + ")";
    if (!download(url, siteNumber, progress, begin)) return false;
    if (featuresPages_ && featuresPages_->records() > 0)
        stopBatching("the service does not take a list of gages: " + answered + ", and its first gage alone with days");
    return true;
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
                        const std::string& begin, std::vector<std::string> sites) {
    run_.step = "Error Retreiving Data";
    gageError_ = false;
    if (pageFile_.path.empty()) pageFile_ = claimPageFile(run_.inputs.folder);
    const auto start = Clock::now();
    ui::DoEvents();
    run_.step = "10o";
    DownloadNotes notes;
    const bool continuous = isContinuousRun(run_);
    DownloadRequest request{run_.interface, continuous ? run_.beginDate : begin, run_.endDate, run_.settings.series, {}, 0,
                            run_.featuresForm ? run_.featuresForm->largestLimit : std::nullopt, std::move(sites)};
    if (continuous) {
        request.windowUrls = continuousWindowUrls(run_, siteNumber, begin);
        request.maxRecords = continuousRecordsForPeriod(instantSeconds(begin), continuousEndSeconds(run_));
    }
    request.pagesInMemory = true;
    DownloadGageData(url, pageFile_.path, siteNumber, gageError_, &notes, request);
    featuresPages_ = std::move(notes.pages);
    continuousPages_ = std::move(notes.continuous);
    progress.failure = std::move(notes.failure);
    progress.refused = notes.refused;
    listRefused_ = notes.listRefused;
    progress.outsidePeriod = notes.outsidePeriod;
    progress.httpStatus = notes.httpStatus;
    progress.errorPageSender = std::move(notes.errorPageSender);
    progress.pageNotSaved = notes.notSaved;
    progress.webPage = notes.webPage;
    progress.quotaUsedUp = notes.quotaUsedUp;
    run_.step = "10p";
    ui::DoEvents();
    run_.totals.webSeconds += roundedSeconds(Clock::now() - start);
    return !g_blnCancel && !gageError_;
}

}  // namespace durv
