// The day arithmetic of update runs: where a gage's request begins, and which lines of its
// page add a day, replace a provisional one or are left out because the day is stored.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gis/value.h"
#include "timeseries/modUSGSData.h"

namespace durv {

Date nextDay(const Date& day);
// "YYYY-MM-DD" with a four-digit year, as requests carry it.
std::string requestDate(const Date& day);
// The date a period dialog's three texts give (they passed its checks).
Date typedDate(const std::string& year, const std::string& month, const std::string& day);

// The first day an update asks for: the first provisional day when there is one, else the
// day after the last stored day, else the chosen start; never before the chosen start.
// Nothing when that day is after the chosen end: the table holds the period already.
std::optional<Date> updateBegin(const Date& chosenBegin, const Date& chosenEnd, const std::optional<Date>& lastDay,
                                const std::optional<Date>& firstProvisional);

// A gage's page sorted out against the days the table holds.
struct PageChanges {
    DataLines lines;                 // the lines to write, in page order
    std::vector<Date> replacedDays;  // stored provisional days sent again: their rows go first
    std::int64_t added = 0;
    std::int64_t replaced = 0;
};

// The earliest date among the lines (nothing when none has a date).
std::optional<Date> firstLineDate(const DataLines& lines);

// `stored`: the days the table holds for the gage from the page's first day on, each with
// whether it is provisional. A day not stored is added; a stored provisional day is replaced
// when `replaceProvisional`; any other stored day, and a day the page repeats, is left out.
// A line without a readable date is kept for the writing to report.
PageChanges sortOutPage(const DataLines& lines, const std::map<Date, bool>& stored, bool replaceProvisional);

}  // namespace durv
