// One gage's series of daily values from the service's features interface: its pages of
// GeoJSON features read (simdjson, features_json.h), every feature checked against what was asked
// (FeatureCheck), the next links followed (FeaturesPaging), and the days turned into the same
// rdb page text the rdb interface answers, in day order. The reader and the table population
// then take the page as they take the rdb answer, so both interfaces write the same rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "retrieval/feature_checks.h"
#include "retrieval/features_paging.h"
#include "retrieval/page_links.h"
#include "retrieval/series_choice.h"

namespace durv {

class FeaturesPages {
public:
    // `asked.locationId` is "<agency>-<site>"; the site number goes into the page's lines.
    FeaturesPages(std::string agency, std::string siteNumber, std::string firstUrl, FeaturesLimits limits,
                  SeriesChoice series = {}, std::string firstDay = {}, std::string lastDay = {});

    // Takes the text of the page last fetched (the first page, then each next one): the URL of
    // the next page, or the empty text after the last. Throws HostError naming what is wrong:
    // not a feature collection, a feature that was not asked for (FeatureCheck), next links
    // that are no web address, loop or never end (FeaturesPaging).
    std::string addPage(std::string_view text);

    int pages() const { return paging_.pages(); }
    // The days kept so far.
    std::int64_t records() const { return static_cast<std::int64_t>(check_.days().size()); }
    // The number of records the service says match, when it says (it may be wrong: nothing
    // depends on it but the progress shown).
    std::optional<std::int64_t> numberMatched() const { return paging_.numberMatched(); }
    // Features of days outside the period, left out.
    std::int64_t outsidePeriod() const { return check_.outsidePeriod(); }

    // The rdb page text of every day so far, in day order, every line ended by CR LF: comment
    // lines, the column header and format lines, one data line per day
    // ("USGS\t<site>\t<day>\t<value>\t<code>"; a null value is empty, the code is the approval
    // letter and the qualifiers).
    std::string pageText() const;
    // Each data line of that text, without its CR LF, in the same order; the view is valid
    // during the call only. The run hands these to the population, without the page text.
    template <class Visit>
    void forEachDataLine(Visit&& visit) const {
        std::string line;
        for (const auto& [day, d] : check_.days()) {
            dataLine(day, d, line);
            visit(std::string_view(line));
        }
    }

private:
    // "USGS\t<site>\t<day>\t<value>\t<code>" into `line`.
    void dataLine(const std::string& day, const DayValue& d, std::string& line) const;

    std::string agency_;
    std::string site_;
    FeatureCheck check_;
    FeaturesPaging paging_;
};

}  // namespace durv
