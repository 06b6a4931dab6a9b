// The gages a run asks for together from the features interface's daily values: consecutive
// gages of the layer, in visiting order, in one request whose monitoring_location_id lists
// them. A batch holds at most its size, keeps its URL under the longest a server takes, holds
// no more days than the largest page (so that it is one request: a long record fills a page
// with few gages, and more would only add a partly filled page and memory), and holds only
// gages whose first days lie within a year of each other: it asks from the earliest of them, and each gage keeps only its own days (an
// update run's gages each begin where their table's days end, which mostly lie close together).
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "retrieval/discharge_url.h"
#include "retrieval/series_choice.h"

namespace durv {

// The default of `durv run --batch`, from bench_pull's measurements (a ten-year pull fills its
// pages with 13 gages whatever the size; an update's few days take the size: 100 keeps the URL
// under 2 KB, which every proxy takes); and the most a batch may hold (its URL stays under
// kLongestListUrl with site numbers of up to 15 digits).
inline constexpr std::size_t kDefaultBatchSize = 100;
inline constexpr std::size_t kLargestBatchSize = 300;
// The first days of a batch's gages lie at most this far apart.
inline constexpr int kBatchSpanDays = 366;
// A batch's days (gages times the days of its period) are at most this many pages' worth.
inline constexpr std::int64_t kBatchPages = 1;

// One gage of a batch: its place in the visiting order, its site number and its first day.
struct BatchMember {
    std::int64_t position = 0;
    std::string site;
    std::string begin;  // "YYYY-MM-DD"
};

class GageBatch {
public:
    // Adds `member` when it fits a batch of at most `size` gages asked as `form` asks, over a
    // period that ends on `endDate`; false (and nothing added) when it does not. The first
    // member always fits.
    bool add(const BatchMember& member, std::size_t size, const FeaturesRequestForm& form,
             const std::string& endDate);

    const std::vector<BatchMember>& members() const { return members_; }
    bool empty() const { return members_.empty(); }
    std::int64_t lastPosition() const { return members_.empty() ? 0 : members_.back().position; }
    bool holds(std::int64_t position) const;
    // Named to the pages fetched ahead.
    bool named = false;

private:
    std::vector<BatchMember> members_;
    std::set<std::string> sites_;
    std::string earliest_, latest_;
    std::size_t urlLength_ = 0;
};

// What one request of gages asked together asks for: the members from `from` on.
struct BatchRequest {
    std::string url;
    std::vector<std::string> sites;  // each once, in visiting order
    std::string begin;               // the earliest first day
    std::vector<std::int64_t> positions;
};
// The request of `batch`'s members from position `from` on, over the period up to `endDate`, in
// pages of `limit` features.
BatchRequest batchRequest(const GageBatch& batch, std::int64_t from, const FeaturesRequestForm& form,
                          const std::string& endDate, const SeriesChoice& series, int limit);

// Features per page a batch asks for: the most the server allows when it says (the service
// takes 50,000), else the single gage's.
int batchPageLimit(const FeaturesRequestForm& form);

}  // namespace durv
