// The gage loop of a retrieval run: for each feature of the gage layer its values, the
// request, the type stage before the first download, the download (with the pages of the next
// gages asked for ahead), the geodatabase and table, the reading and the writing, each stage
// under its step code.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command/gage_batches.h"
#include "command/gage_progress.h"
#include "command/run_common.h"
#include "command/run_recorder.h"
#include "command/run_table.h"
#include "command/update_planner.h"
#include "gis/host.h"
#include "retrieval/continuous_pages.h"
#include "retrieval/features_pages.h"
#include "retrieval/page_file.h"
#include "toolkit/page_prefetch.h"

namespace durv {

class GageLoop {
public:
    enum class End { AllVisited, EndRun };

    // `features`: the gage layer's cursor with its `count` features; `siteField` and
    // `featureIdField` their fields' indexes.
    GageLoop(RunCommon& run, RunTable& table, UpdatePlanner& planner, const RunRecorder& recorder,
             std::unique_ptr<ICursor> features, std::int64_t count, int siteField, int featureIdField);
    GageLoop(const GageLoop&) = delete;
    GageLoop& operator=(const GageLoop&) = delete;

    // Visits every gage, until the run ends early.
    End visitGages();
    // Why the run ended early because its table's database could not be reached, if it did;
    // and the features it then left unvisited.
    const std::optional<std::string>& unreachable() const { return unreachable_; }
    std::int64_t notVisited() const;
    // The page file goes at the run's clean-up.
    void removePageFile() { pageFile_.remove(); }

private:
    GageOutcome visitGage(IRow& feature, GageProgress& progress);
    // The next feature of the cursor, from those read ahead first.
    std::unique_ptr<IRow> nextFeature();
    // The feature at `position` of the visiting order, read ahead as needed; none past the end.
    // Only positions after the current gage's.
    IRow* featureAhead(std::int64_t position);
    // Names the current gage's page and the next gages' pages (up to the prefetch depth) to
    // the prefetch pool, reading features ahead from the cursor as needed.
    void fetchAhead(const std::string& currentUrl);
    // The request URL of a feature read ahead, or none when it would be skipped.
    std::optional<std::string> aheadUrl(IRow& feature);
    std::string requestUrl(const std::string& siteNumber, const std::string& begin) const;

    // Gages asked together (the features interface's daily values, --batch above 1).
    bool batching() const;
    // The request of the batch that holds the gage at `position` (`self` the gage), planned from
    // it when no batch does; none when it is asked alone.
    std::optional<BatchRequest> batchFor(const BatchMember& self);
    // Plans the batch after the last one planned; false at the end of the layer.
    bool planNext(std::optional<BatchMember> first = std::nullopt);
    // The gage read ahead at `position` as a batch member; none when it is not asked.
    std::optional<BatchMember> memberAhead(IRow& feature, std::int64_t position);
    // Names the current request and the next batches' (up to kBatchesAhead) to the prefetch pool.
    void fetchBatchesAhead(const std::string& currentUrl);
    // The server does not take lists: every gage from now on is asked alone.
    void stopBatching(const std::string& why);
    // The download of a batch for the gage of `progress`; false when the gage failed or the
    // run ends, as download() says.
    bool downloadBatch(const BatchRequest& batch, const std::string& url, const std::string& siteNumber,
                       GageProgress& progress, const std::string& begin);
    bool asksOffers() const;
    bool serviceIsSet();
    // The features server's discovery, once before the first gage; false when the run ends.
    bool discoverFeatures();
    // `begin`: the request's first day, or its first instant for the continuous record.
    bool download(const std::string& url, const std::string& siteNumber, GageProgress& progress,
                  const std::string& begin, std::vector<std::string> sites = {});

    RunCommon& run_;
    RunTable& table_;
    UpdatePlanner& planner_;
    const RunRecorder& recorder_;
    std::unique_ptr<ICursor> features_;
    std::int64_t featureCount_;
    int siteField_;
    int featureIdField_;
    // Features read from the cursor ahead of the current one; the cursor stays the only
    // source of what comes next, in its order.
    std::deque<std::unique_ptr<IRow>> ahead_;
    std::int64_t read_ = 0;    // features taken from the cursor so far (the current one and ahead_)
    std::size_t named_ = 0;    // the first features of ahead_ whose pages were named to the pool
    std::unique_ptr<ui::PagePrefetch> prefetch_;  // open while gages are visited, with depth > 0
    bool typeStageDone_ = false;
    bool gageError_ = false;
    PageFile pageFile_;  // claimed at the first download
    std::optional<std::string> unreachable_;
    // The features interface's pages of the gage just downloaded, handed over in memory: their
    // data lines go to the population without an rdb page written and read back.
    std::unique_ptr<FeaturesPages> featuresPages_;
    std::unique_ptr<ContinuousPages> continuousPages_;  // the gage's continuous record, as received

    std::size_t batchSize_ = 1;       // gages per request
    bool listsTaken_ = false;         // an answer to a list held days of two of its sites
    bool batchesSaid_ = false;        // --verbose has said how gages are asked together
    bool listRefused_ = false;        // the last download's: features of a site not asked for
    std::deque<GageBatch> planned_;   // batches of the gages ahead, in visiting order
    std::int64_t plannedUpTo_ = 0;    // the last position the batches planned have looked at
    // The pages of the batch asked last, for its members still to visit.
    std::unique_ptr<FeaturesPages> received_;
    std::set<std::int64_t> receivedPositions_;
};

}  // namespace durv
