// The gage loop of a retrieval run: for each feature of the gage layer its values, the
// request, the type stage before the first download, the download (with the pages of the next
// gages asked for ahead), the geodatabase and table, the reading and the writing, each stage
// under its step code.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "command/gage_progress.h"
#include "command/run_common.h"
#include "command/run_recorder.h"
#include "command/run_table.h"
#include "command/update_planner.h"
#include "gis/host.h"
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
    // Names the current gage's page and the next gages' pages (up to the prefetch depth) to
    // the prefetch pool, reading features ahead from the cursor as needed.
    void fetchAhead(const std::string& currentUrl);
    // The request URL of a feature read ahead, or none when it would be skipped.
    std::optional<std::string> aheadUrl(IRow& feature);
    std::string requestUrl(const std::string& siteNumber, const std::string& begin) const;
    bool asksOffers() const;
    bool serviceIsSet();
    // The features server's discovery, once before the first gage; false when the run ends.
    bool discoverFeatures();
    // `begin`: the request's first day, or its first instant for the continuous record.
    bool download(const std::string& url, const std::string& siteNumber, GageProgress& progress,
                  const std::string& begin);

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
    std::unique_ptr<ui::PagePrefetch> prefetch_;  // open while gages are visited, with depth > 0
    bool typeStageDone_ = false;
    bool gageError_ = false;
    PageFile pageFile_;  // claimed at the first download
    std::optional<std::string> unreachable_;
    // The features interface's pages of the gage just downloaded, handed over in memory: their
    // data lines go to the population without an rdb page written and read back.
    std::unique_ptr<FeaturesPages> featuresPages_;
};

}  // namespace durv
