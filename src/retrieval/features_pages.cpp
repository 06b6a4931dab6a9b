// Reading the features interface's pages, and their page text.
#include "retrieval/features_pages.h"

#include <algorithm>
#include <vector>

#include "gis/error.h"
#include "retrieval/features_json.h"

namespace durv {

namespace {

// `why` finishes the sentence begun here, so it starts with a verb ("has no list of features") and
// carries no full stop.
[[noreturn]] void badPage(const std::string& why) { throw HostError(err::TypeMismatch, "The service's page " + why + "."); }

// Text that goes into a tab-delimited line: no control character may split or end it.
bool isLineSafe(std::string_view text) {
    // The lambda takes unsigned char because a plain char may be signed: the bytes of UTF-8 text
    // from 0x80 up would then be negative and count as below 0x20.
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// Each control character becomes one space, so the length stays: "A\tB" gives "A B".
std::string lineSafe(std::string text) {
    std::replace_if(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, ' ');
    return text;
}

// The value as the rdb page would show it: the number in its shortest form; empty for null.
std::string valueText(const FeatureJson& feature, std::string_view day) {
    // A member that is absent counts as null. A string passes through as it stands, without a
    // check here that it is a number; only a control character refuses it, since a changed value
    // would be worse than none.
    switch (feature.valueKind) {
        case JsonKind::Missing:
        case JsonKind::Null: return {};
        case JsonKind::Number:
        case JsonKind::Integer: return feature.value;
        case JsonKind::String:
            if (!isLineSafe(feature.value)) badPage("has a value with a control character on " + std::string(day));
            return feature.value;
        case JsonKind::Other: break;
    }
    badPage("has a value on " + std::string(day) + " that is neither a number nor null");
}

// The approval letter and the qualifiers ("P:ICE"), as the rdb page's code column.
std::string codeText(const FeatureJson& feature) {
    // Only the first character of the approval is kept, and the colon is written only between
    // parts: "Approved" with "ICE" and "e" gives "A:ICE:e", while no approval with "ICE" gives
    // "ICE". Control characters are blanked here, not refused as in a value.
    std::string code = feature.approval.empty() ? "" : std::string(1, feature.approval.front());
    for (const std::string_view q : feature.qualifiers) {
        if (!code.empty()) code += ':';
        code += q;
    }
    return lineSafe(std::move(code));
}

}  // namespace

// One gage goes through the constructor for a list, as a list of one. With a single site, addPage
// throws what the check refuses and leaves refusal() empty.
FeaturesPages::FeaturesPages(std::string agency, std::string siteNumber, std::string firstUrl, FeaturesLimits limits,
                             SeriesChoice series, std::string firstDay, std::string lastDay)
    : FeaturesPages(std::move(agency), std::vector<std::string>{std::move(siteNumber)}, std::move(firstUrl), limits,
                    std::move(series), std::move(firstDay), std::move(lastDay)) {}

FeaturesPages::FeaturesPages(std::string agency, const std::vector<std::string>& siteNumbers, std::string firstUrl,
                             FeaturesLimits limits, SeriesChoice series, std::string firstDay, std::string lastDay)
    : agency_(std::move(agency)), paging_(std::move(firstUrl), limits) {
    // At least one site is a rule the other methods lean on: addPage and pageText take
    // sites_.front() without asking.
    if (siteNumbers.empty()) throw HostError(err::TypeMismatch, "No gage was asked for.");
    for (const std::string& number : siteNumbers) {
        if (bySite_.count(number)) continue;  // a site listed twice is one site
        const std::string location = agency_ + "-" + number;
        // Both maps hold the index the site is about to get, so they must be filled before the
        // push_back. An index stays right when the vector moves its elements as it grows; a
        // pointer would not. The key is the number as asked for, while the site keeps the
        // line-safe form.
        bySite_.emplace(number, sites_.size());
        byLocation_.emplace(location, sites_.size());
        // The site number goes into the page's lines.
        sites_.push_back({lineSafe(number), FeatureCheck(FeaturesAsked{location, series, firstDay, lastDay}), {}});
    }
}

// The sum does not look at refusals, so days a site had kept before it was refused still count.
std::int64_t FeaturesPages::records() const {
    std::int64_t n = 0;
    for (const Site& s : sites_) n += static_cast<std::int64_t>(s.check.dayCount());
    return n;
}

std::int64_t FeaturesPages::outsidePeriod() const {
    std::int64_t n = 0;
    for (const Site& s : sites_) n += s.check.outsidePeriod();
    return n;
}

// Throws for a gage that was not asked for, so every query by site number does too; asked() tells
// beforehand without throwing.
const FeaturesPages::Site& FeaturesPages::site(const std::string& siteNumber) const {
    const auto it = bySite_.find(siteNumber);
    if (it == bySite_.end()) throw HostError(err::TypeMismatch, "The gage " + pageWords(siteNumber) + " was not asked for.");
    return sites_[it->second];
}

const std::optional<std::string>& FeaturesPages::refusal(const std::string& siteNumber) const {
    return site(siteNumber).refusal;
}

std::int64_t FeaturesPages::outsidePeriod(const std::string& siteNumber) const {
    return site(siteNumber).check.outsidePeriod();
}

// Days are keyed "YYYY-MM-DD", where text order is date order, so `firstDay` need not be a day
// that is there: with 2024-01-01, 2024-01-03 and 2024-01-04 kept, asking from 2024-01-02 gives 2.
std::int64_t FeaturesPages::records(const std::string& siteNumber, const std::string& firstDay) const {
    const FeatureCheck& check = site(siteNumber).check;
    if (firstDay.empty()) return static_cast<std::int64_t>(check.dayCount());
    const auto& days = check.days();
    return static_cast<std::int64_t>(std::distance(days.lower_bound(firstDay), days.end()));
}

// The features reach their checks while the page is being read, and only then are its links
// followed. When this throws part way, the features before the bad one have already been taken.
std::string FeaturesPages::addPage(const std::string& text) {
    const bool many = sites_.size() > 1;
    bool newDay = false;
    // The features of a feature collection, as they are read.
    // The site of the feature before: a list's features mostly come site by site.
    std::string_view lastLocation;
    // May point into sites_, which does not grow after the constructor.
    Site* lastSite = nullptr;
    const auto take = [&](const FeatureJson& feature) {
        // Thrown outside the try below, so even with several sites it ends the whole page: without
        // properties there is no location to tell whose feature it is.
        if (!feature.hasProperties) badPage("has a feature without properties");
        Site* site = &sites_.front();
        if (many) {
            // The map is searched only when the location changes. A feature without a location
            // must come in here too, or it would be credited to the site before it.
            if (!lastSite || !feature.location || *feature.location != lastLocation) {
                // Only its site's check can tell a feature of a list right; one of no site
                // asked for means the list was not taken as one.
                const auto it = feature.location ? byLocation_.find(*feature.location) : byLocation_.end();
                if (it == byLocation_.end()) {
                    // Set before the throw, so that a caller who catches the error can tell a list
                    // not taken as one from other failures.
                    listRefused_ = true;
                    if (!feature.location)
                        throw HostError(err::TypeMismatch, "the service sent a feature without its monitoring location "
                                                           "for gages asked together");
                    throw HostError(err::TypeMismatch, "the service sent values of " + pageWords(*feature.location) +
                                                           ", which were not asked for");
                }
                lastSite = &sites_[it->second];
                lastLocation = *feature.location;
            }
            site = lastSite;
            // Features of a refused site no longer bring new days, so pages that hold nothing else
            // count as idle for the paging.
            if (site->refusal) return;
        }
        try {
            FeatureRecord record;
            record.time = feature.time;
            record.location = feature.location;
            record.parameter = feature.parameter;
            record.statistic = feature.statistic;
            record.unit = feature.unit;
            // record.time must be set by now: its first ten characters, the day, name the place in
            // a refusal.
            record.value = valueText(feature, record.time.substr(0, 10));
            record.code = codeText(feature);
            // The check stands before the `||` because it has to run for every feature; the other
            // way round, it would be skipped once one new day was found.
            newDay = site->check.take(std::move(record)) || newDay;
        } catch (const HostError& e) {
            if (!many) throw;
            site->refusal = e.description();  // the others' features still count
        }
    };
    const auto page = readFeaturesPage(text, take);
    // Nothing was taken when this or the next check fails, since readFeaturesPage visits features
    // only in a collection with a list.
    if (!page || page->type != "FeatureCollection") badPage("is not a GeoJSON feature collection");
    if (!page->hasFeatures) badPage("has no list of features");

    std::optional<std::string> next;
    for (const LinkJson& link : page->links) {
        if (link.rel != "next") continue;
        // The first "next" link counts. One without an href gives an empty text, not none, so the
        // paging still tries to resolve it and does not take the page for the last.
        next = link.href;
        break;
    }
    return paging_.pageRead(next, newDay, page->numberMatched);
}

// Clearing keeps the string's room, so a caller that passes the same `line` for each day avoids
// allocating again. The line end is left to the caller.
void FeaturesPages::dataLine(const Site& s, const std::string& day, const DayValue& d, std::string& line) const {
    line.clear();
    line += agency_;
    line += '\t';
    line += s.number;
    line += '\t';
    line += day;
    line += '\t';
    line += d.value;
    line += '\t';
    line += d.code;
}

// Covers the first site only; the days of the others come out through forEachDataLine.
std::string FeaturesPages::pageText() const {
    const Site& first = sites_.front();
    const std::string& site = first.number;
    const auto& days = first.check.days();
    const SeriesChoice& series = first.check.asked().series;
    std::string text;
    // An estimate to save regrowth, not a limit: an 8-character site number gives 40 bytes a day.
    text.reserve(128 + days.size() * (site.size() + 32));
    // For parameter 00060 and statistic 00003 the column is "01_00060_00003", and its code column
    // adds "_cd".
    const std::string column = "01_" + series.parameterCode + "_" + series.statisticCode;
    text += "# Daily " + series.parameterWords() + " (" + series.parameterCode + ", " + series.statisticWords() +
            " " + series.statisticCode + ") of " + agency_ + " " + site + " from the service's features interface, in " +
            series.unitWords + "\r\n";
    text += "agency_cd\tsite_no\tdatetime\t" + column + "\t" + column + "_cd\r\n";
    text += "5s\t15s\t20d\t14n\t10s\r\n";
    std::string line;
    for (const auto& [day, d] : days) {
        dataLine(first, day, d, line);
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace durv
