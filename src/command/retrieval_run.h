// One retrieval run: the dialog chain, the gage loop with its download, table, read and
// write stages, the report and the clean-up, with the step code that the error report shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/input_record.h"
#include "command/run_observer.h"
#include "command/run_report.h"
#include "command/run_settings.h"
#include "gis/host.h"
#include "retrieval/page_file.h"
#include "retrieval/service_setting.h"
#include "toolkit/page_prefetch.h"
#include "timeseries/modUSGSData.h"

namespace durv {

// The titles of the run's own messages.
inline constexpr const char* kNoRecordsTitle = "No records found";           // the gage layer has no features
inline constexpr const char* kTableCreationErrorTitle = "Table Creation Error";  // the table does not open or create
inline constexpr const char* kRunErrorTitle = "clsDURV_OnClick";             // a failure the run does not handle

class RetrievalRun {
public:
    // The run uses the run state's host application; `observer` may be null.
    explicit RetrievalRun(RunObserver* observer = nullptr, RunSettings settings = {});
    RetrievalRun(const RetrievalRun&) = delete;
    RetrievalRun& operator=(const RetrievalRun&) = delete;

    // The whole run. Every failure inside it ends in the error report and the clean-up;
    // only a failure of the clean-up that follows the error report leaves it.
    void execute();

private:
    enum class LoopEnd { AllVisited, EndRun };

    bool start();      // document, map, wait cursor, dialog chain; false: cancelled
    bool prepare();    // gage layer, fields, input record, cursor; false: no features
    LoopEnd visitGages();
    GageOutcome visitGage(IRow& feature, GageProgress& progress);
    // The next feature of the cursor, from those read ahead first.
    std::unique_ptr<IRow> nextFeature();
    // Names the current gage's page and the next gages' pages (up to the prefetch depth) to
    // the prefetch pool, reading features ahead from the cursor as needed.
    void fetchAhead(const std::string& currentUrl);
    // The request URL of a feature read ahead, or none when it would be skipped.
    std::optional<std::string> aheadUrl(IRow& feature);
    std::string requestUrl(const std::string& siteNumber, const std::string& begin) const;
    bool serviceIsSet();
    bool download(const std::string& url, const std::string& siteNumber, GageProgress& progress);
    bool openTargetTable();
    // Update runs (update_visit.cpp). The request's first day for the gage, nothing when the
    // table holds the period already; `hadRows` tells whether the table holds days of it,
    // `endRun` that the table could not be opened (after its message).
    std::optional<std::string> updateBeginDate(std::int32_t featureId, bool& hadRows, bool& endRun);
    // The same for a gage read ahead, once the table is open: its first day from what the
    // table holds now, nothing when it is not to be asked.
    std::optional<std::string> updateBeginAhead(std::int32_t featureId);
    // Writes the page's days the table lacks or holds as provisional, all or nothing.
    GageOutcome writeUpdate(std::int32_t featureId, const DataLines& lines, GageProgress& progress);
    // The target table's series store, with its index made sure of; made at the first need.
    ISeriesStore& seriesStore();
    void checkTargetTable();
    void addTableToMap();
    void showReport();
    void showErrorReport(const std::string& description);
    void tellCancel();
    void cleanUp();
    // One row in the geodatabase's DURV_Runs for a run that got past its preparation; a
    // failure to record is told, never passed on.
    void recordRun();
    // The type identifier of the last run recorded into the target table, if any.
    std::optional<std::int32_t> recordedTypeId();

    RunObserver* observer_;
    RunSettings settings_;
    std::string step_ = "1";

    std::shared_ptr<IApplication> app_;
    std::shared_ptr<IDocument> document_;
    std::shared_ptr<IMap> map_;
    std::unique_ptr<IMouseCursor> waitCursor_;
    std::string serviceBase_;  // the fixed start of every request URL
    ServiceInterface interface_ = ServiceInterface::Rdb;

    std::shared_ptr<IFeatureLayer> gageLayer_;
    int siteField_ = -1;
    int featureIdField_ = -1;
    InputRecord inputs_;
    std::string beginDate_, endDate_;
    PageFile pageFile_;  // claimed at the first download
    std::unique_ptr<ICursor> features_;
    std::int64_t featureCount_ = 0;
    // Features read from the cursor ahead of the current one; the cursor stays the only
    // source of what comes next, in its order.
    std::deque<std::unique_ptr<IRow>> ahead_;
    std::unique_ptr<ui::PagePrefetch> prefetch_;  // open while gages are visited, with depth > 0

    std::int32_t tsTypeId_ = 0;
    bool typeStageDone_ = false;
    bool gageError_ = false;
    RunTotals totals_;
    std::shared_ptr<ITable> target_;
    std::int64_t rowsBefore_ = 0;  // the target table's rows when the run first opened it
    int codeField_ = -1;  // the target table's TSCode field, -1 when it has none
    std::unique_ptr<ISeriesStore> series_;

    // For the record of the run.
    std::chrono::system_clock::time_point startTime_;
    bool prepared_ = false;
    std::vector<std::int64_t> selectedIds_;  // empty: every feature was visited
    std::optional<ReportCase> reportShown_;
    bool errorReported_ = false;
};

// Whole seconds of a duration, a half rounded to the even number.
std::int64_t roundedSeconds(std::chrono::steady_clock::duration d);

}  // namespace durv
