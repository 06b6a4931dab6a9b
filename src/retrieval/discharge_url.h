// The request for one gage's daily discharge: the URL of the data service's discharge page,
// or of the first page of its features interface.
#pragma once

#include <string>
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

}  // namespace durv
