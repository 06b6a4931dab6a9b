// Finding the gages of an area.
#include "retrieval/gage_finder.h"

namespace durv {

// Runs two paged requests, one after the other. find() hands each fetched page to LocationPages,
// whose addPage checks it and returns the next address, until that is empty or the count passes
// the limit. Only when the query has a parameter code does it go on to the series pages, asked for
// over the box around the locations kept, and then drops the locations without a matching series.
GageFinder::GageFinder(std::string root, LocationQuery query, PageFetcher& fetcher)
    : root_(std::move(root)), query_(std::move(query)), fetcher_(fetcher) {}

FoundGages GageFinder::find() {
    FoundGages found;
    const auto tooMany = [&](std::int64_t count) { return largestArea > 0 && count > largestArea; };

    std::string url = monitoringLocationsUrl(root_, query_);
    found.requests.push_back(url);
    LocationPages pages(query_, url);
    while (!url.empty()) {
        url = pages.addPage(fetcher_.fetch(url));
        const auto count = static_cast<std::int64_t>(pages.locations().size());
        if (onProgress) onProgress({"monitoring-locations", pages.pages(), count, pages.numberMatched()});
        // The service's own count says it at the first page; a service that does not count
        // is stopped when the locations kept pass the limit.
        const std::int64_t known = std::max(count, pages.numberMatched().value_or(0));
        // The limit itself is still allowed: with largestArea at 10000, a first page that says
        // 10000 match goes on, and one that says 10001 stops before a second fetch.
        if (tooMany(known)) {
            found.tooMany = true;
            found.tooManyCount = known;
            break;
        }
    }
    found.locations = pages.locations();
    found.skipped = pages.skipped();
    found.pages = pages.pages();
    found.matched = pages.numberMatched();
    if (found.tooMany || query_.parameterCode.empty()) return found;

    const auto box = boundingBoxOf(found.locations);
    // Without a location there is no box to ask over and nothing to filter.
    if (!box) return found;
    url = seriesMetadataUrl(root_, query_, *box);
    found.requests.push_back(url);
    SeriesPages series(query_.parameterCode, query_.statisticId, url);
    while (!url.empty()) {
        url = series.addPage(fetcher_.fetch(url));
        if (onProgress)
            onProgress({"time-series-metadata", series.pages(), static_cast<std::int64_t>(series.series().size()), {}});
    }
    found.pages += series.pages();
    keepLocationsWithSeries(found.locations, series.series(), query_, found.skipped);
    return found;
}

}  // namespace durv
