// The request for one gage's daily discharge: the URL of the data service's discharge page,
// or of the first page of its features interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "retrieval/series_choice.h"

namespace durv {

// Percent-encodes everything but the unreserved characters (letters, digits, "-", ".", "_",
// "~"), so that a value put into a query can neither add nor change a parameter.
std::string percentEncode(std::string_view value);

// The service's base address (scheme, host, optional port), then the discharge page with the
// site number and the period in its query. The three values are percent-encoded, so that no
// value can add or change a parameter; digits, "-" and "YYYY-MM-DD" dates are unchanged.
std::string DischargeUrl(std::string_view base, std::string_view siteNumber, std::string_view beginDate,
                         std::string_view endDate);

// The first page of the same gage and period from the service's features interface: the
// series' collection, parameter and statistic of "<agency>-<site>", in pages of `limit`
// features as GeoJSON. The values are percent-encoded likewise.
inline constexpr int kFeaturesPageLimit = 10000;
std::string FeaturesUrl(std::string_view base, std::string_view agency, std::string_view siteNumber,
                        std::string_view beginDate, std::string_view endDate, const SeriesChoice& series = {},
                        int limit = kFeaturesPageLimit);

// The first page of one window of a gage's continuous record (collection `continuous`): the
// readings of `parameterCode` from `beginSeconds` to `endSeconds` (epoch seconds, UTC, both
// included, written "YYYY-MM-DDTHH:MM:SSZ"), in pages of `limit` features.
inline constexpr int kContinuousPageLimit = 50000;
std::string ContinuousUrl(std::string_view base, std::string_view agency, std::string_view siteNumber,
                          std::string_view parameterCode, std::int64_t beginSeconds, std::int64_t endSeconds,
                          int limit = kContinuousPageLimit);

// The windows a period of continuous readings is asked in, in order: the service answers
// at most about three years a request, so each window spans at most `windowSeconds`; each
// begins the second after the one before ends, so that no reading is asked twice.
inline constexpr std::int64_t kContinuousWindowSeconds = 1095LL * 86400;  // 3 × 365 days
struct RequestWindow {
    std::int64_t begin = 0, end = 0;  // epoch seconds, both included
};
std::vector<RequestWindow> continuousWindows(std::int64_t beginSeconds, std::int64_t endSeconds,
                                             std::int64_t windowSeconds = kContinuousWindowSeconds);
// The properties of a feature DURV reads and checks: asked for alone where the server offers
// the properties parameter.
inline constexpr const char* kFeaturesProperties =
    "time,value,unit_of_measure,approval_status,qualifier,monitoring_location_id,parameter_code,statistic_id";

// How one server takes the features request, as the run's discovery found it (the defaults
// are the request the service's own interface takes).
struct FeaturesRequestForm {
    std::string itemsUrl;                   // the collection's items, absolute; may carry a query
    std::string periodParameter = "time";  // the service's own; else the standard "datetime"
    int limit = kFeaturesPageLimit;         // features per page asked for
    std::optional<int> largestLimit;        // the most the server allows, when it says
    bool skipGeometry = false;              // skipGeometry=true is sent
    bool properties = false;                // properties=<kFeaturesProperties> is sent
    bool formatParameter = true;            // f=json is sent
};
// The first page of a gage's series as `form` asks for it.
std::string FeaturesUrl(const FeaturesRequestForm& form, std::string_view agency, std::string_view siteNumber,
                        std::string_view beginDate, std::string_view endDate, const SeriesChoice& series);
// The first page of several gages' series asked together, in pages of `limit` features:
// monitoring_location_id lists "<agency>-<site>" of each, separated by commas (each value
// percent-encoded, the commas not).
std::string FeaturesUrl(const FeaturesRequestForm& form, std::string_view agency,
                        const std::vector<std::string>& siteNumbers, std::string_view beginDate,
                        std::string_view endDate, const SeriesChoice& series, int limit);
// The longest URL a request of gages asked together may have: servers and proxies commonly
// take 8 KB of request line.
inline constexpr std::size_t kLongestListUrl = 8000;
// The same URL with its limit parameter set to `limit` (added when it has none).
std::string withLimit(std::string_view url, int limit);

}  // namespace durv
