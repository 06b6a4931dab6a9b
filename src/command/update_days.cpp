// Update runs' day arithmetic.
#include "command/update_days.h"

#include <chrono>
#include <set>

#include "gis/value_parse.h"
#include "timeseries/data_line.h"

namespace durv {

namespace {

// A missing date column and date text that does not parse give the same empty result, so both
// callers treat either one as an undated line.
std::optional<Date> lineDate(std::string_view line) {
    const auto column = findDateColumn(line);
    if (!column) return std::nullopt;
    return parseIsoDate(column->date);
}

}  // namespace

Date nextDay(const Date& day) {
    using namespace std::chrono;
    // Adding the day on sys_days lets the calendar carry month and year ends: 2023-12-31 gives
    // 2024-01-01, and 2024-02-28 gives 2024-02-29.
    const year_month_day next{sys_days{year{day.year} / month{static_cast<unsigned>(day.month)} /
                                       std::chrono::day{static_cast<unsigned>(day.day)}} +
                              days{1}};
    return {static_cast<int>(next.year()), static_cast<int>(static_cast<unsigned>(next.month())),
            static_cast<int>(static_cast<unsigned>(next.day()))};
}

std::string requestDate(const Date& day) { return isoDateText(day); }

Date typedDate(const std::string& year, const std::string& month, const std::string& day) {
    // std::stoi throws on text that does not start with a number, so the three parts must have
    // been checked before.
    return {std::stoi(year), std::stoi(month), std::stoi(day)};
}

std::optional<Date> updateBegin(const Date& chosenBegin, const Date& chosenEnd, const std::optional<Date>& lastDay,
                                const std::optional<Date>& firstProvisional) {
    // A provisional day wins over a later last day: with rows up to 2024-03-10 and the first
    // provisional day on 2024-03-01, the request begins on 2024-03-01 and covers the days after it
    // again.
    Date begin = firstProvisional ? *firstProvisional : lastDay ? nextDay(*lastDay) : chosenBegin;
    if (begin < chosenBegin) begin = chosenBegin;
    // A begin equal to the chosen end still asks for that one day.
    if (begin > chosenEnd) return std::nullopt;
    return begin;
}

std::optional<Date> firstLineDate(const DataLines& lines) {
    std::optional<Date> first;
    // Scans every line for the minimum, so the page need not be in date order.
    for (std::string_view line : lines)
        if (auto day = lineDate(line); day && (!first || *day < *first)) first = day;
    return first;
}

PageChanges sortOutPage(const DataLines& lines, const std::map<Date, bool>& stored, bool replaceProvisional) {
    PageChanges changes;
    std::set<Date> seen;
    for (std::string_view line : lines) {
        const auto day = lineDate(line);
        if (!day) {
            // An undated line raises neither counter and skips the repeat check.
            changes.lines.push_back(line);
            continue;
        }
        // The first line of a repeated day decides; later ones are dropped before the stored days
        // are looked up, so a day is counted at most once.
        if (!seen.insert(*day).second) continue;  // the page repeats a day
        const auto it = stored.find(*day);
        if (it == stored.end()) {
            ++changes.added;
        } else if (replaceProvisional && it->second) {
            ++changes.replaced;
            changes.replacedDays.push_back(*day);
        } else {
            continue;  // stored already, and not to be replaced
        }
        changes.lines.push_back(line);
    }
    return changes;
}

}  // namespace durv
