// Finding the gages of an area: the service's monitoring locations page by page (each page
// checked), then, when a series is asked for, the locations that have it. Nothing is written
// here; an area with more locations than the caller allows is reported before the rest is
// fetched, so that a layer is never filled by accident with a whole country.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "retrieval/monitoring_locations.h"
#include "retrieval/page_fetch.h"

namespace durv {

// Beyond this many locations the programs ask for a confirmation first.
inline constexpr std::int64_t kLargeAreaLocations = 10000;

struct FinderProgress {
    const char* collection = "";  // "monitoring-locations" or "time-series-metadata"
    int pages = 0;
    std::int64_t features = 0;              // kept so far
    std::optional<std::int64_t> matched;    // what the service says matches, when it says
};

struct FoundGages {
    std::vector<MonitoringLocation> locations;  // in the service's order
    LocationsSkipped skipped;
    int pages = 0;                          // of both collections
    std::optional<std::int64_t> matched;    // the locations the service said match
    // More than the largest number allowed: nothing more was fetched, nothing is to be written.
    bool tooMany = false;
    std::int64_t tooManyCount = 0;  // the count that was too many
    std::vector<std::string> requests;  // the first page of each collection asked
};

class GageFinder {
public:
    GageFinder(std::string root, LocationQuery query, PageFetcher& fetcher);

    // The most locations to fetch without asking; 0: no limit.
    std::int64_t largestArea = kLargeAreaLocations;
    std::function<void(const FinderProgress&)> onProgress;

    // Throws HostError: a page that cannot be fetched or is not a feature collection.
    FoundGages find();

private:
    std::string root_;
    LocationQuery query_;
    PageFetcher& fetcher_;
};

}  // namespace durv
