// The update command's click: the table chosen, its last recorded run, the new end day, and
// the run repeated without its dialogs.
#include "command/clsDURVUpdate.h"

#include <cstdio>
#include <ctime>

#include "command/retrieval_run.h"
#include "command/run_record.h"
#include "gis/filesystem.h"
#include "gis/modUtilsGeneral.h"
#include "gis/value_parse.h"
#include "runstate/modGlobals.h"
#include "timeseries/modMorvane.h"
#include "toolkit/toolkit.h"

namespace durv {

namespace {

// Repeats a table's last recorded run with a new end day. The click takes the table selected in
// the document, reads its record from the table's own workspace, asks for the day and fills the
// layer's selection and the shared g_strLayers, g_strGageFields and g_strInputs. They must be
// filled before execute(), because a run with repeat set skips the dialog chain and reads them as
// they stand. Without a usable record or layer the run starts with repeat off, and the dialogs
// supply those answers.
constexpr const char* kTitle = "Update DURV Data";

// Month and day texts are later joined unchanged into "YYYY-MM-DD", so 3 must become "03" while 12
// stays "12".
std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string typedText(const Date& d) {
    return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

Date today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 mean January 2024.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// "M/D/YYYY" as the period dialog takes it; nothing when it is no valid date.
std::optional<Date> parseTypedDate(const std::string& text) {
    int month = 0, day = 0, year = 0;
    char rest = 0;
    // The closing %c catches leftovers: "3/4/2024x" converts four items and is refused, while
    // trailing blanks still give three.
    if (std::sscanf(text.c_str(), " %d/%d/%d %c", &month, &day, &year, &rest) != 3) return std::nullopt;
    if (year < 1 || year > 9999 || !IsValidDate(static_cast<std::int16_t>(day), static_cast<std::int16_t>(month),
                                                static_cast<std::int16_t>(year)))
        return std::nullopt;
    return Date{year, month, day};
}

// Asks for the update's end day, today proposed; nothing when the user gave no answer.
std::optional<Date> askEndDay(const Date& begin) {
    for (;;) {
        const std::string answer =
            ui::InputBox("Update up to which day? (month/day/year)", kTitle, typedText(today()));
        if (answer.empty()) return std::nullopt;
        const auto end = parseTypedDate(answer);
        // An end day equal to the start is accepted as a one-day period; an earlier or unreadable
        // one gets a message and the question again.
        if (end && !(*end < begin)) return end;
        ui::MsgBox(end ? "The end day must not come before the start of the recorded period, " + typedText(begin) + "."
                       : "Please enter a valid end date as month/day/year.",
                   ui::Icon::Exclamation, kTitle);
    }
}

// The field's position in the table, by the name the record keeps; -1 when absent.
int positionOf(const Fields& fields, const std::vector<std::string>& names, std::size_t role) {
    return role < names.size() && !names[role].empty() ? fields.findField(names[role]) : -1;
}

}  // namespace

void clsDURVUpdate::OnClick() {
    if (!pApp) throwObjectNotSet();
    RunSettings update = settings();
    update.update = true;
    update.repeat = false;
    const auto fullDialogs = [&](const std::string& why) {
        ui::MsgBox(why + "\r\nThe dialogs of Get DURV Data follow: the run they start brings the table you choose up "
                         "to date.",
                   ui::Icon::Information, kTitle);
        RetrievalRun(observer(), update).execute();
    };

    auto chosen = pApp->document()->selectedTable();
    if (!chosen) {
        ui::MsgBox("Choose the time series table to bring up to date in the table of contents, then click " +
                       std::string(kTitle) + " again.",
                   ui::Icon::Exclamation, kTitle);
        return;
    }
    const std::string path = chosen->asDataset().workspacePathName();
    const std::string tableName = chosen->asDataset().name();
    // The desktop's runs write into geodatabase files; a database's table (File > Add Database
    // Table) is brought up to date by the command line, which reads the database's record of runs.
    if (splitGeodatabasePath(path).extension.empty()) {
        ui::MsgBox(tableName + " is a table of " + path + ", not of a personal geodatabase file, which the runs of " +
                       "the desktop write into. Bring it up to date with durv run --update --gdb \"" + path +
                       "\" --table " + tableName + " and the gage layer options of its first run.",
                   ui::Icon::Exclamation, kTitle);
        return;
    }
    std::optional<RunRecord> last;
    std::vector<RunRecord> eachSeries;  // the last run of each series the table received
    std::shared_ptr<ITable> table;
    try {
        auto workspace = newAccessWorkspaceFactory()->openFromFile(path);
        table = workspace->openTable(tableName);
        last = lastRunInto(*workspace, tableName);
        eachSeries = lastRunOfEachSeries(*workspace, tableName);
    } catch (const HostError& e) {
        ui::MsgBox(tableName + " cannot be brought up to date: " + e.description(), ui::Icon::Exclamation, kTitle);
        return;
    }
    if (!last) return fullDialogs("No run into " + tableName + " is recorded in " + kRunsTable + " of " + path + ".");
    if (eachSeries.empty()) {
        ui::MsgBox("The last run into " + tableName + " asked for the series of parameter " + last->parameterCode +
                       " and statistic " + last->statisticCode + ", which this DURV does not know.",
                   ui::Icon::Exclamation, kTitle);
        return;
    }
    std::optional<Date> begin;  // the earliest start of the series' periods
    for (const RunRecord& r : eachSeries) {
        const auto first = parseIsoDate(r.periodBegin);
        if (!first || !FindLayerByName(r.layerName))
            return fullDialogs("The gage layer " + r.layerName + " of the last run into " + tableName +
                               " is not in the map.");
        if (!begin || *first < *begin) begin = first;
    }

    const auto end = askEndDay(*begin);
    if (!end) return;

    // One run for each series, the one after the other, each with the run state the dialogs
    // would have left, from its record.
    for (const RunRecord& r : eachSeries) {
        const auto from = parseIsoDate(r.periodBegin);
        auto layer = FindLayerByName(r.layerName);
        if (r.selection.empty()) layer->selectionSet().clear();
        else layer->selectionSet().select(r.selection);
        g_strLayers = {r.layerName};
        g_strGageFields = {r.siteField, r.idField};
        const Fields fields = table->fields();
        int positions[4];
        for (std::size_t role = 0; role < 4; ++role) positions[role] = positionOf(fields, r.tableFields, role);
        // The table's own file, whatever its extension: the run repeated opens and records there.
        const GeodatabasePathParts location = splitGeodatabasePath(path);
        const GeodatabaseExtensionScope extension(location.extension);
        g_strInputs = {twoDigits(from->month), twoDigits(from->day), std::to_string(from->year),
                       twoDigits(end->month),  twoDigits(end->day),  std::to_string(end->year),
                       "",                     location.folder,      location.name,
                       "True",                 tableName,            "True",
                       std::to_string(positions[0]), std::to_string(positions[1]), std::to_string(positions[2]),
                       std::to_string(positions[3])};
        RunSettings repeat = update;
        repeat.repeat = true;
        repeat.typeId = r.typeId;
        repeat.series = *recordedSeries(r);
        RetrievalRun(observer(), repeat).execute();
        if (g_blnCancel) return;  // a cancelled series ends the update
    }
}

}  // namespace durv
