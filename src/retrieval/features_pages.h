// One gage's series of daily values from the service's features interface: its pages of
// GeoJSON features read (simdjson, features_json.h), every feature checked against what was asked
// (FeatureCheck), the next links followed (FeaturesPaging), and the days turned into the same
// rdb page text the rdb interface answers, in day order. The reader and the table population
// then take the page as they take the rdb answer, so both interfaces write the same rows.
// The pages of several gages asked together (one list of sites in the request) are read alike:
// each feature goes to its own site's check by its monitoring location, and each site's days
// come out on their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
    // The gages of `siteNumbers` asked together, over one period. With one site, as above.
    FeaturesPages(std::string agency, const std::vector<std::string>& siteNumbers, std::string firstUrl,
                  FeaturesLimits limits, SeriesChoice series, std::string firstDay, std::string lastDay);

    // Takes the text of the page last fetched (the first page, then each next one): the URL of
    // the next page, or the empty text after the last. Throws HostError naming what is wrong:
    // not a feature collection, a feature that was not asked for (FeatureCheck), next links
    // that are no web address, loop or never end (FeaturesPaging). With several sites, a
    // feature that a site's check refuses refuses that site only (refusal()); a feature of no
    // site asked for, or without its site, refuses them all (listRefused()).
    std::string addPage(const std::string& text);

    int pages() const { return paging_.pages(); }
    // The days kept so far, of every site.
    std::int64_t records() const;
    // The number of records the service says match, when it says (it may be wrong: nothing
    // depends on it but the progress shown).
    std::optional<std::int64_t> numberMatched() const { return paging_.numberMatched(); }
    // Features of days outside the period, left out.
    std::int64_t outsidePeriod() const;

    // Of the sites asked together: whether `siteNumber` was one of them; why its features were
    // refused (none when they were not); its features outside the period; its days from
    // `firstDay` ("YYYY-MM-DD"; empty: all).
    bool asked(const std::string& siteNumber) const { return bySite_.count(siteNumber) != 0; }
    const std::optional<std::string>& refusal(const std::string& siteNumber) const;
    std::int64_t outsidePeriod(const std::string& siteNumber) const;
    std::int64_t records(const std::string& siteNumber, const std::string& firstDay) const;
    // A feature came of a site not asked for, or without its site: the server did not take the
    // list of sites as one (the pages are refused as a whole).
    bool listRefused() const { return listRefused_; }

    // The rdb page text of every day so far, in day order, every line ended by CR LF: comment
    // lines, the column header and format lines, one data line per day
    // ("USGS\t<site>\t<day>\t<value>\t<code>"; a null value is empty, the code is the approval
    // letter and the qualifiers).
    std::string pageText() const;
    // Each data line of that text, without its CR LF, in the same order; the view is valid
    // during the call only. The run hands these to the population, without the page text.
    template <class Visit>
    void forEachDataLine(Visit&& visit) const {
        forEach(sites_.front(), {}, visit);
    }
    // The same for one of the sites asked together, from `firstDay` on (empty: all).
    template <class Visit>
    void forEachDataLine(const std::string& siteNumber, const std::string& firstDay, Visit&& visit) const {
        forEach(site(siteNumber), firstDay, visit);
    }

private:
    struct Site {
        std::string number;  // as it goes into the lines
        FeatureCheck check;
        std::optional<std::string> refusal;
    };
    const Site& site(const std::string& siteNumber) const;
    template <class Visit>
    void forEach(const Site& s, const std::string& firstDay, Visit& visit) const {
        std::string line;
        const auto& days = s.check.days();
        for (auto it = firstDay.empty() ? days.begin() : days.lower_bound(firstDay); it != days.end(); ++it) {
            dataLine(s, it->first, it->second, line);
            visit(std::string_view(line));
        }
    }
    // "USGS\t<site>\t<day>\t<value>\t<code>" into `line`.
    void dataLine(const Site& s, const std::string& day, const DayValue& d, std::string& line) const;

    std::string agency_;
    std::vector<Site> sites_;
    std::unordered_map<std::string, std::size_t> bySite_;      // site number -> its place
    // Found by the view of a feature's location, without a string made for each feature.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> byLocation_;  // "USGS-<site>" -> its place
    bool listRefused_ = false;
    FeaturesPaging paging_;
};

}  // namespace durv
