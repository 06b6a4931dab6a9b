// The checks of the features a page holds.
#include "retrieval/feature_checks.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "gis/error.h"

namespace durv {

namespace {

[[noreturn]] void refuse(const std::string& why) { throw HostError(err::TypeMismatch, why); }

bool isDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    static constexpr std::size_t kDigits[] = {0, 1, 2, 3, 5, 6, 8, 9};
    return std::all_of(std::begin(kDigits), std::end(kDigits),
                       [&](std::size_t i) { return std::isdigit(static_cast<unsigned char>(text[i])); });
}

// The number YYYYMMDD of a day text isDay() took: in the order of the texts, one per text.
std::uint32_t dayNumber(std::string_view day) {
    std::uint32_t n = 0;
    for (const char c : day)
        if (c != '-') n = n * 10 + static_cast<std::uint32_t>(c - '0');
    return n;
}

// The places of `numbers` in the order of their numbers, places in order among equal ones: a
// radix sort of the 27 bits a number YYYYMMDD takes, in three passes of 9 bits (some ten times
// quicker than a comparison sort of a record's days).
std::vector<std::uint32_t> dayOrder(const std::vector<std::uint32_t>& numbers) {
    constexpr unsigned kBits = 9;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    std::vector<std::uint32_t> order(numbers.size()), next(numbers.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    for (unsigned shift = 0; shift < 3 * kBits; shift += kBits) {
        std::size_t counts[kBuckets + 1] = {};
        for (const std::uint32_t n : numbers) ++counts[((n >> shift) & (kBuckets - 1)) + 1];
        for (std::size_t b = 1; b <= kBuckets; ++b) counts[b] += counts[b - 1];
        for (const std::uint32_t place : order) next[counts[(numbers[place] >> shift) & (kBuckets - 1)]++] = place;
        order.swap(next);
    }
    return order;
}

}  // namespace

DayValues::const_iterator DayValues::lower_bound(std::string_view day) const {
    return std::lower_bound(begin(), end(), day, [](const Entry& e, std::string_view d) { return e.first < d; });
}

DayValues FeatureCheck::days() const {
    if (!inDayOrder_) {
        const std::vector<std::uint32_t> order = dayOrder(numbers_);
        std::vector<DayValues::Entry> sorted;
        std::vector<std::uint32_t> sortedNumbers;
        sorted.reserve(days_.size());
        sortedNumbers.reserve(days_.size());
        // The days are taken in an order of places that jumps about: each is asked of memory a
        // few days ahead, so that its wait for the cache overlaps the moves before it.
        constexpr std::size_t kAhead = 8;
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (k + kAhead < order.size()) __builtin_prefetch(&days_[order[k + kAhead]]);
            sorted.push_back(std::move(days_[order[k]]));
            sortedNumbers.push_back(numbers_[order[k]]);
        }
        days_ = std::move(sorted);
        numbers_ = std::move(sortedNumbers);
        inDayOrder_ = true;
        placesMoved_ = true;  // told again when another feature comes: mostly none does
    }
    return DayValues(days_);
}

std::string pageWords(std::string_view text, std::size_t length) {
    std::string out(text.substr(0, length));
    std::replace_if(out.begin(), out.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, ' ');
    return out;
}

FeatureCheck::FeatureCheck(FeaturesAsked asked) : asked_(std::move(asked)) {}

bool FeatureCheck::take(FeatureRecord f) {
    // A day, or the day of a time stamp that begins with one.
    if (f.time.size() < 10 || !isDay(f.time.substr(0, 10)) || (f.time.size() > 10 && f.time[10] != 'T'))
        refuse("the service sent a feature whose time is not a day (\"" + pageWords(f.time) + "\")");
    const std::string_view day = f.time.substr(0, 10);
    const std::uint32_t number = dayNumber(day);
    if (f.location && *f.location != asked_.locationId)
        refuse("the service sent values of " + pageWords(*f.location) + " for this gage");
    const SeriesChoice& s = asked_.series;
    if (f.parameter && *f.parameter != s.parameterCode)
        refuse("the service sent values of parameter " + pageWords(*f.parameter) + " for this gage, not of " +
               s.parameterCode + " (" + s.parameterWords() + ")");
    if (f.statistic && *f.statistic != s.statisticCode)
        refuse("the service sent values of statistic " + pageWords(*f.statistic) + " for this gage, not of " +
               s.statisticCode + " (" + s.statisticWords() + ")");
    if (f.unit && !f.unit->empty() && *f.unit != s.serviceUnit)
        refuse("the service gives " + s.parameterWords() + " in " + pageWords(*f.unit) + ", not in " + s.serviceUnit +
               " (" + s.unitWords + ")");
    if ((!asked_.firstDay.empty() && day < asked_.firstDay) || (!asked_.lastDay.empty() && day > asked_.lastDay)) {
        ++outside_;
        return outsideDays_.insert(number).second;
    }
    if (placesMoved_) {
        places_.assign(numbers_);
        placesMoved_ = false;
    }
    const auto [place, added] = places_.findOrAdd(number, static_cast<std::uint32_t>(days_.size()));
    if (added) {
        if (!numbers_.empty() && numbers_.back() > number) inDayOrder_ = false;
        days_.emplace_back(std::string(day), DayValue{std::move(f.value), std::move(f.code)});
        numbers_.push_back(number);
        return true;
    }
    const auto& [kept, d] = days_[place];
    if (d.value != f.value || d.code != f.code)
        refuse("the service sent two values for " + kept + " (" + pageWords(d.value) + " and " + pageWords(f.value) +
               ")");
    ++repeated_;
    return false;
}

}  // namespace durv
