// What a run is asked for besides the dialogs' answers, set by the program that clicks the
// command: the command line's options, the desktop's settings and its update command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "retrieval/series_choice.h"

namespace durv {

struct RunSettings {
    // The series every gage's request asks for, written under the run's type identifier.
    SeriesChoice series;
    // The series was chosen (--parameter, "Get Daily Values..."): the type question proposes the
    // TSType row of its variable and units when the table has one.
    bool seriesChosen = false;
    // For a continuous series: the time of day (UTC, minutes after midnight) the period
    // begins on its first day and ends on its last; none: the whole day.
    std::optional<int> fromMinute, toMinute;
    // A new time series table gets the text field TSCode, which receives each day's code
    // ("A", "P", "A:e" ...). A table that has such a field receives codes in any case.
    bool keepCodes = false;
    // Brings the table up to date in place: each gage's request starts after its last stored
    // day (at its first provisional day when the table keeps codes), days sent again that were
    // provisional are replaced, and no day is stored twice.
    bool update = false;
    // A repeated run: the dialogs' answers are in the run state already, so the dialogs are not
    // shown, and the type identifier is this one, without the question.
    bool repeat = false;
    std::int32_t typeId = 0;
    // A dry run goes through the dialogs, the type question and every gage's request, and
    // stops there: it downloads nothing, writes nothing and shows no report.
    bool dryRun = false;
    // Gages asked together in one request (the features interface's daily values); 1: one
    // gage per request.
    std::size_t batch = 1;
};

}  // namespace durv
