// The checks of the features a page holds.
#include "retrieval/feature_checks.h"

#include <algorithm>
#include <cctype>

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

}  // namespace

std::string pageWords(std::string_view text, std::size_t length) {
    std::string out(text.substr(0, length));
    std::replace_if(out.begin(), out.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, ' ');
    return out;
}

FeatureCheck::FeatureCheck(FeaturesAsked asked) : asked_(std::move(asked)) {}

bool FeatureCheck::take(FeatureRecord f) {
    // A day, or the day of a time stamp that begins with one.
    if (f.time.size() < 10 || !isDay(std::string_view(f.time).substr(0, 10)) || (f.time.size() > 10 && f.time[10] != 'T'))
        refuse("the service sent a feature whose time is not a day (\"" + pageWords(f.time) + "\")");
    std::string day = f.time.substr(0, 10);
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
        return outsideDays_.insert(std::move(day)).second;
    }
    const auto it = days_.find(day);
    if (it == days_.end()) {
        days_.emplace(std::move(day), DayValue{std::move(f.value), std::move(f.code)});
        return true;
    }
    if (it->second.value != f.value || it->second.code != f.code)
        refuse("the service sent two values for " + it->first + " (" + pageWords(it->second.value) + " and " +
               pageWords(f.value) + ")");
    ++repeated_;
    return false;
}

}  // namespace durv
