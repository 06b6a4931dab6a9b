// The request for one gage's daily discharge: the URL of the data service's discharge page.
#pragma once

#include <string>
#include <string_view>

namespace durv {

// The service's base address (scheme, host, optional port), then the discharge page with the
// site number and the period in its query. The three values are percent-encoded, so that no
// value can add or change a parameter; digits, "-" and "YYYY-MM-DD" dates are unchanged.
std::string DischargeUrl(std::string_view base, std::string_view siteNumber, std::string_view beginDate,
                         std::string_view endDate);

}  // namespace durv
