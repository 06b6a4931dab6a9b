// Whether a gage has the series a run asks for, from the service's time-series-metadata: a
// gage the service knows without that series is told as such ("has no daily gage height") rather than as a gage without
// data in the period, and a dry run can show the series' period of record.
#pragma once

#include <optional>
#include <string>

#include "retrieval/series_choice.h"

namespace durv {

struct GageOffer {
    bool has = false;        // the service lists the series for the gage
    bool listed = false;     // it lists any daily series for the gage (a site it knows)
    std::string begin, end;  // its first and last day, when it does and says
};

// Asks the service at `root` (features interface) for the gage's daily series; nothing when
// the answer could not be had (the run goes on without the word).
std::optional<GageOffer> askGageOffer(const std::string& root, const std::string& siteNumber,
                                      const SeriesChoice& series);

}  // namespace durv
