// One gage's series of daily values from the service's features interface: its pages of GeoJSON
// features, followed by their "next" links, checked and turned into the same rdb page text
// the rdb interface answers, with the days in order. The reader and the table population then
// take the page as they take the rdb answer, so both interfaces write the same rows.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "retrieval/series_choice.h"

namespace durv {

// How far a service's pages may go before they count as a loop that never ends.
struct FeaturesLimits {
    std::int64_t pages = 1000;
    std::int64_t records = 1000000;
};
// The limits for a period: no more pages than days (a page holds at least one day) and a few
// records a day (a site may have more than one series), with some room.
FeaturesLimits featuresLimitsForPeriod(std::string_view beginDate, std::string_view endDate);

class FeaturesPages {
public:
    FeaturesPages(std::string agency, std::string siteNumber, std::string firstUrl, FeaturesLimits limits,
                  SeriesChoice series = {});

    // Takes the text of the page last fetched (the first page, then each next one): the URL of
    // the next page, or the empty text after the last. Throws HostError naming what is wrong
    // with the page: not a feature collection, a day or value that cannot be right, a unit
    // other than the series' (ft^3/s for discharge), another site's data, next links that loop or never end.
    std::string addPage(std::string_view text);

    int pages() const { return pages_; }
    std::int64_t records() const { return static_cast<std::int64_t>(days_.size()); }
    // The number of records the service says match, when it says.
    std::optional<std::int64_t> numberMatched() const { return matched_; }

    // The rdb page text of every day so far, in day order (the service's order among records
    // of the same day), every line ended by CR LF: comment lines, the column header and
    // format lines, one data line per record ("USGS\t<site>\t<day>\t<value>\t<code>"; a null
    // value is empty, the code is the approval letter and the qualifiers).
    std::string pageText() const;

private:
    struct Day {
        std::string day;
        std::string value;
        std::string code;
    };

    std::string agency_;
    std::string site_;
    std::string locationId_;
    std::string current_;  // the URL of the page last fetched
    FeaturesLimits limits_;
    SeriesChoice series_;
    std::set<std::string> visited_;
    std::vector<Day> days_;
    std::optional<std::int64_t> matched_;
    int pages_ = 0;
};

// The URL an href of a page names: absolute (http or https), rooted at the host ("/..."), or
// a query on the page's own path ("?..."); the empty text for anything else.
std::string resolvePageLink(std::string_view pageUrl, std::string_view href);
// "scheme://host[:port]" of an http or https URL, in lower case; empty for anything else.
std::string urlOrigin(std::string_view url);

}  // namespace durv
