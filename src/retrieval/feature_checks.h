// Every feature of a gage's features pages checked against what the request asked for,
// whatever the server made of the request: a server that ignores a filter (site, parameter,
// statistic, period) must never make a run write a row that was not asked for. Separate from
// the JSON reading, so that any parser of the pages hands its features to the same checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "retrieval/day_places.h"
#include "retrieval/series_choice.h"

namespace durv {

// What one gage's request asked for.
struct FeaturesAsked {
    std::string locationId;         // "USGS-01646500"
    SeriesChoice series;            // parameter, statistic and the unit they come in
    std::string firstDay, lastDay;  // the period, "YYYY-MM-DD"; empty: open
};

// One feature as read from a page: the members DURV reads, nullopt for those it does not carry.
// The views are of the page as read, for the time of take().
struct FeatureRecord {
    std::string_view time;  // "YYYY-MM-DD" or a time stamp that begins with the day
    std::optional<std::string_view> location, parameter, statistic, unit;
    std::string value;  // as the rdb page shows it; empty for none
    std::string code;   // approval letter and qualifiers, "P:ICE"
};

// The day's value kept for the page text.
struct DayValue {
    std::string value, code;
};

// The days kept, in day order: a sorted list read as an ordered map of day -> DayValue is
// (begin, end, size, lower_bound). A view: valid until the check takes another feature.
class DayValues {
public:
    using Entry = std::pair<std::string, DayValue>;  // "YYYY-MM-DD", its value
    using const_iterator = std::vector<Entry>::const_iterator;

    explicit DayValues(const std::vector<Entry>& entries) : entries_(&entries) {}
    const_iterator begin() const { return entries_->begin(); }
    const_iterator end() const { return entries_->end(); }
    std::size_t size() const { return entries_->size(); }
    bool empty() const { return entries_->empty(); }
    // The first day not before `day`.
    const_iterator lower_bound(std::string_view day) const;

private:
    const std::vector<Entry>* entries_;
};

class FeatureCheck {
public:
    explicit FeatureCheck(FeaturesAsked asked);

    // Takes one feature: kept when it is a day of the period not kept before; a day outside
    // the period is left out and counted; the same value again for a day is taken once.
    // Throws HostError (a refusal, in words for the gage line) for a feature whose time is not
    // a day, of another site, parameter or statistic, in another unit, or a second different
    // value for a day. Returns whether the feature brought a day not seen before (in or out
    // of the period), which tells pages that repeat themselves.
    bool take(FeatureRecord feature);

    const FeaturesAsked& asked() const { return asked_; }
    // The days kept, in day order.
    DayValues days() const;
    // How many they are, without putting them in order (as a page's progress asks).
    std::size_t dayCount() const { return days_.size(); }
    std::int64_t outsidePeriod() const { return outside_; }
    std::int64_t repeated() const { return repeated_; }

private:
    FeaturesAsked asked_;
    // The days in the order they came, put in day order when they are looked at (a page's
    // features may come in any order, and a tree of day texts costs several times a list
    // sorted once); the place of each day's number (YYYYMMDD) in the list.
    mutable std::vector<DayValues::Entry> days_;
    mutable std::vector<std::uint32_t> numbers_;  // of days_, in the same order
    DayPlaces places_;
    mutable bool inDayOrder_ = true;
    mutable bool placesMoved_ = false;  // places_ is of the order before the last sort
    std::unordered_set<std::uint32_t> outsideDays_;
    std::int64_t outside_ = 0;
    std::int64_t repeated_ = 0;
};

// A text from a page made fit for a message or a tab-delimited line: control characters
// become blanks, and it is cut after `length` characters.
std::string pageWords(std::string_view text, std::size_t length = 40);

}  // namespace durv
