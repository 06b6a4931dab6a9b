// The instant arithmetic of update runs of the continuous record: where a gage's request
// begins, and which lines of its page add a reading, replace a provisional one or are left
// out because the instant is stored.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "timeseries/modUSGSData.h"

namespace durv {

// The first instant an update asks for: the first provisional reading when there is one,
// else the second after the last stored one, else the chosen start; never before the chosen
// start. Nothing when that is after the chosen end.
std::optional<std::int64_t> updateBeginInstant(std::int64_t chosenBegin, std::int64_t chosenEnd,
                                               const std::optional<std::int64_t>& last,
                                               const std::optional<std::int64_t>& firstProvisional);

// The instant of a data line's date column; nothing when it has none.
std::optional<std::int64_t> lineInstant(std::string_view line);
// The earliest instant among the lines.
std::optional<std::int64_t> firstLineInstant(const DataLines& lines);

struct ReadingChanges {
    DataLines lines;                      // the lines to write, in page order
    std::vector<std::int64_t> replacedInstants;  // stored provisional readings sent again
    std::int64_t added = 0;
    std::int64_t replaced = 0;
};
// As sortOutPage for days: a reading not stored is added, a stored provisional one replaced
// when `replaceProvisional`, any other stored one and a repeated instant left out.
ReadingChanges sortOutReadings(const DataLines& lines, const std::map<std::int64_t, bool>& stored,
                               bool replaceProvisional);

}  // namespace durv
