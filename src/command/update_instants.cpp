// Update runs' instant arithmetic.
#include "command/update_instants.h"

#include <set>

#include "gis/instant.h"
#include "timeseries/data_line.h"

namespace durv {

// Works out, in whole epoch seconds, where an update's request starts and what each line of the
// returned page means for the stored readings. The page's earliest instant, from firstLineInstant,
// tells the caller how far back to read the stored ones; sortOutReadings then compares the two.
// Nothing is written here: the caller removes the replaced instants and writes the lines.
std::optional<std::int64_t> updateBeginInstant(std::int64_t chosenBegin, std::int64_t chosenEnd,
                                               const std::optional<std::int64_t>& last,
                                               const std::optional<std::int64_t>& firstProvisional) {
    // With a last reading at 1000 the start is 1001; a provisional one at 900 moves it back to
    // 900, and a chosen start of 950 then raises it to 950.
    std::int64_t begin = firstProvisional ? *firstProvisional : last ? *last + 1 : chosenBegin;
    if (begin < chosenBegin) begin = chosenBegin;
    if (begin > chosenEnd) return std::nullopt;
    return begin;
}

std::optional<std::int64_t> lineInstant(std::string_view line) {
    const auto column = findDateColumn(line);
    if (!column) return std::nullopt;
    const ParsedInstant parsed = parseIsoInstant(findDateTimeColumn(line, column->secondTab));
    if (!parsed.utc) return std::nullopt;
    return epochSeconds(*parsed.utc);
}

std::optional<std::int64_t> firstLineInstant(const DataLines& lines) {
    std::optional<std::int64_t> first;
    for (std::string_view line : lines)
        if (auto t = lineInstant(line); t && (!first || *t < *first)) first = t;
    return first;
}

ReadingChanges sortOutReadings(const DataLines& lines, const std::map<std::int64_t, bool>& stored,
                               bool replaceProvisional) {
    ReadingChanges changes;
    std::set<std::int64_t> seen;
    for (std::string_view line : lines) {
        const auto instant = lineInstant(line);
        if (!instant) {
            changes.lines.push_back(line);  // for the writing to report
            continue;
        }
        // Tested before the stored readings, so the first line of a repeated instant decides and
        // none is counted twice.
        if (!seen.insert(*instant).second) continue;
        const auto it = stored.find(*instant);
        if (it == stored.end()) {
            ++changes.added;
        } else if (replaceProvisional && it->second) {
            ++changes.replaced;
            changes.replacedInstants.push_back(*instant);
        } else {
            continue;
        }
        changes.lines.push_back(line);
    }
    return changes;
}

}  // namespace durv
