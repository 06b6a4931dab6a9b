// What each gage offers: the daily series the service's time-series-metadata collection lists
// for a monitoring location (parameter and its name, statistic, unit, first and last day), for
// `durv series` and for a run's word on a gage without the series it asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durv {

struct OfferedSeries {
    std::string parameterCode, parameterName;
    std::string statisticCode;
    std::string unit;
    std::string begin, end;  // "YYYY-MM-DD"; empty when the service does not say
};

// The first page of the daily series of "<agency>-<site>"; the values percent-encoded.
std::string gageSeriesUrl(std::string_view root, std::string_view agency, std::string_view siteNumber);

// One page of the collection: its daily series of the location (features of another location
// are left out) and the URL of the next page (empty after the last). Throws HostError when the
// page is not a feature collection.
struct GageSeriesPage {
    std::vector<OfferedSeries> series;
    std::string next;
};
GageSeriesPage readGageSeriesPage(std::string_view text, std::string_view pageUrl, std::string_view locationId);

}  // namespace durv
