// Writing and reading DURV_Runs through the workspace, so that any geodatabase kind keeps it.
#include "command/run_record.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>

#include "gis/error.h"
#include "gis/value_parse.h"

namespace durv {

namespace {

enum Column {
    kWhen, kVersion, kService, kInterface, kPeriodBegin, kPeriodEnd, kLayerSource, kLayerName, kSiteField, kIdField,
    kSelection, kTable, kTableFields, kTypeId, kUpdate, kGagesVisited, kGagesWritten, kGagesFailed, kRowsAdded,
    kRowsReplaced, kOutcome, kExitStatus, kParameterCode, kStatisticCode, kColumnCount
};

struct ColumnSpec {
    const char* name;
    FieldType type;
    bool withTime = false;
};

// The types a new table's columns get. Tables of older versions keep theirs (RunTime as text,
// the row counts as reals): values are written as their columns take them and read from either.

constexpr ColumnSpec kColumns[kColumnCount] = {
    {"RunTime", FieldType::Date, true}, {"DurvVersion", FieldType::String},  {"Service", FieldType::String},
    {"Interface", FieldType::String},    {"PeriodBegin", FieldType::Date},    {"PeriodEnd", FieldType::Date},
    {"LayerSource", FieldType::String},  {"LayerName", FieldType::String},    {"SiteField", FieldType::String},
    {"IDField", FieldType::String},      {"Selection", FieldType::String},    {"TargetTable", FieldType::String},
    {"TableFields", FieldType::String},  {"TSTypeID", FieldType::Integer},    {"UpdateRun", FieldType::SmallInteger},
    {"GagesVisited", FieldType::Integer}, {"GagesWritten", FieldType::Integer}, {"GagesFailed", FieldType::Integer},
    {"RowsAdded", FieldType::Integer},   {"RowsReplaced", FieldType::Integer}, {"Outcome", FieldType::String},
    {"ExitStatus", FieldType::SmallInteger}, {"ParameterCode", FieldType::String}, {"StatisticCode", FieldType::String},
};

// Joins with commas and no trailing one: the parts "12" and "7" give "12,7". An empty list gives
// empty text, which split turns back into an empty list.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& p : parts) text += (text.empty() ? "" : ",") + p;
    return text;
}

// Undoes joined. For "12,7" the comma is found at 2, so "12" is kept and the search goes on from
// 3, where no comma is left and the rest, "7", ends the list. Empty text returns no parts instead
// of one empty part, so that an empty selection, which means every gage, is read back as empty.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    std::string::size_type begin = 0;
    for (;;) {
        const auto end = text.find(',', begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) return parts;
        begin = end + 1;
    }
}

// The run counts gages in 64 bits while the gage columns are 32-bit integers. A count outside the
// range is stored as the nearest limit instead of wrapping: 3000000000 becomes 2147483647, and a
// negative number becomes 0.
std::int32_t clamped(std::int64_t n) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, INT32_MAX));
}

// Compares names with sameName and opens the table under the name the workspace lists, which may
// not be spelled exactly as kRunsTable. Null tells the caller that there is no such table.
std::shared_ptr<ITable> findRunsTable(IWorkspace& workspace) {
    for (const std::string& name : workspace.tableNames())
        if (sameName(name, kRunsTable)) return workspace.openTable(name);
    return nullptr;
}

std::shared_ptr<ITable> openOrCreate(IWorkspace& workspace) {
    if (auto table = findRunsTable(workspace)) return table;
    Fields fields;
    fields.addField(Field{"OBJECTID", FieldType::OID, "OBJECTID", 0});
    for (const ColumnSpec& c : kColumns) fields.addField(Field{c.name, c.type, {}, 0, c.withTime});
    try {
        return workspace.createTable(kRunsTable, fields);
    } catch (const HostError& e) {
        // Another run into the same database created it meanwhile.
        if (e.number() != err::GdbTableExists) throw;
        if (auto table = findRunsTable(workspace)) return table;
        throw;
    }
}

// Reads a value as text whatever its column type. A negative index (the table lacks the column)
// and a null value both give empty text, so lastRunInto needs no check of its own for either.
std::string text(const IRow& row, int index) {
    if (index < 0) return {};
    const Value v = row.value(index);
    return isNull(v) ? std::string() : valueText(v);
}

// Goes through text(), so one path serves the integer and the double columns. An absent column, a
// null or text that is no number counts as 0, and a fraction is cut off.
std::int64_t number(const IRow& row, int index) {
    const std::string t = text(row, index);
    const auto n = parseNumber(t);
    return n ? static_cast<std::int64_t>(*n) : 0;
}

}  // namespace

std::optional<SeriesChoice> recordedSeries(const RunRecord& record) {
    if (record.parameterCode.empty() && record.statisticCode.empty()) return SeriesChoice{};
    // A continuous record has a parameter and no statistic.
    if (record.statisticCode.empty()) return continuousSeriesFor(record.parameterCode);
    return seriesFor(record.parameterCode, record.statisticCode);
}

// gmtime_r fills the local structure, not a static one shared between threads, and breaks the time
// down in UTC, as the closing Z in the text claims. For a four-digit year the result has 20
// characters, well within the buffer.
std::string utcTimeText(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string addressWithoutSecrets(const std::string& address) {
    std::string kept = address.substr(0, address.find_first_of("?#"));
    const auto scheme = kept.find("://");
    // The 3 is the length of "://". Without a scheme the host is taken to start at the first
    // character.
    const auto hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const auto pathStart = kept.find('/', hostStart);
    // The backward search starts at the first slash after the host, so an @ in the path is left
    // alone. Taking the last @ before that slash removes user information that itself contains an
    // @.
    const auto at = kept.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at != std::string::npos && at >= hostStart) kept.erase(hostStart, at + 1 - hostStart);
    return kept;
}

void appendRunRecord(IWorkspace& workspace, const RunRecord& r) {
    auto table = openOrCreate(workspace);
    const Fields fields = table->fields();
    // A table made before runs had a series choice has no field for it: a run of another
    // series than discharge recorded there would be repeated as discharge, by this DURV and by
    // the older one that reads it (which takes the last run into a table as a discharge run,
    // whatever fields were added). So such a run is not recorded there, and the table is left
    // as it is.
    const bool defaultSeries = (r.parameterCode.empty() && r.statisticCode.empty()) ||
                               (r.parameterCode == SeriesChoice{}.parameterCode &&
                                r.statisticCode == SeriesChoice{}.statisticCode);
    if (!defaultSeries && (fields.findField(kColumns[kParameterCode].name) < 0 ||
                           fields.findField(kColumns[kStatisticCode].name) < 0))
        throw HostError(err::GdbIo, std::string(kRunsTable) + " was made by an older DURV and has no " +
                                        kColumns[kParameterCode].name + " and " + kColumns[kStatisticCode].name +
                                        " fields for the series asked for, and an older DURV reading it would take "
                                        "this run for one of discharge; rename it to start a new record of runs");
    auto row = table->createRow();
    auto set = [&](Column c, Value v) {
        const int index = fields.findField(kColumns[c].name);
        if (index < 0) return;
        // Nothing known (no time, no period) is Null where the column holds other than text.
        const auto* text = std::get_if<std::string>(&v);
        if (text && text->empty() && fields.field(index).type != FieldType::String) v = Null{};
        row->setValue(index, v);
    };
    std::vector<std::string> selection;
    for (std::int64_t id : r.selection) selection.push_back(std::to_string(id));
    set(kWhen, r.when);
    set(kVersion, r.version);
    set(kService, addressWithoutSecrets(r.service));
    set(kInterface, r.interface);
    set(kPeriodBegin, r.periodBegin);
    set(kPeriodEnd, r.periodEnd);
    set(kLayerSource, r.layerSource);
    set(kLayerName, r.layerName);
    set(kSiteField, r.siteField);
    set(kIdField, r.idField);
    set(kSelection, joined(selection));
    set(kTable, r.table);
    set(kTableFields, joined(r.tableFields));
    set(kTypeId, r.typeId);
    set(kUpdate, std::int16_t{r.update ? std::int16_t{1} : std::int16_t{0}});
    set(kGagesVisited, clamped(r.gagesVisited));
    set(kGagesWritten, clamped(r.gagesWritten));
    set(kGagesFailed, clamped(r.gagesFailed));
    set(kRowsAdded, clamped(r.rowsAdded));
    set(kRowsReplaced, clamped(r.rowsReplaced));
    set(kOutcome, r.outcome);
    set(kExitStatus, static_cast<std::int16_t>(r.exitStatus));
    set(kParameterCode, r.parameterCode);
    set(kStatisticCode, r.statisticCode);
    row->store();
    table->flush();
}

std::vector<RunRecord> runsInto(IWorkspace& workspace, const std::string& tableName) {
    std::vector<RunRecord> runs;
    const std::shared_ptr<ITable> table = findRunsTable(workspace);
    if (!table) return runs;
    const Fields fields = table->fields();
    int index[kColumnCount];
    for (int c = 0; c < kColumnCount; ++c) index[c] = fields.findField(kColumns[c].name);
    auto cursor = table->search();  // in the order of the object identifiers
    while (auto row = cursor->nextRow()) {
        const std::string target = text(*row, index[kTable]);
        if (!sameName(target, tableName)) continue;
        RunRecord r;
        r.when = text(*row, index[kWhen]);
        r.version = text(*row, index[kVersion]);
        r.service = text(*row, index[kService]);
        r.interface = text(*row, index[kInterface]);
        r.periodBegin = text(*row, index[kPeriodBegin]);
        r.periodEnd = text(*row, index[kPeriodEnd]);
        r.layerSource = text(*row, index[kLayerSource]);
        r.layerName = text(*row, index[kLayerName]);
        r.siteField = text(*row, index[kSiteField]);
        r.idField = text(*row, index[kIdField]);
        for (const std::string& id : split(text(*row, index[kSelection]))) {
            std::int64_t n = 0;
            if (std::from_chars(id.data(), id.data() + id.size(), n).ec == std::errc()) r.selection.push_back(n);
        }
        r.table = target;
        r.tableFields = split(text(*row, index[kTableFields]));
        r.typeId = static_cast<std::int32_t>(number(*row, index[kTypeId]));
        r.update = number(*row, index[kUpdate]) != 0;
        r.gagesVisited = number(*row, index[kGagesVisited]);
        r.gagesWritten = number(*row, index[kGagesWritten]);
        r.gagesFailed = number(*row, index[kGagesFailed]);
        r.rowsAdded = number(*row, index[kRowsAdded]);
        r.rowsReplaced = number(*row, index[kRowsReplaced]);
        r.outcome = text(*row, index[kOutcome]);
        r.exitStatus = static_cast<int>(number(*row, index[kExitStatus]));
        r.parameterCode = text(*row, index[kParameterCode]);
        r.statisticCode = text(*row, index[kStatisticCode]);
        runs.push_back(std::move(r));
    }
    return runs;
}


std::optional<RunRecord> lastRunInto(IWorkspace& workspace, const std::string& tableName, const SeriesChoice* series) {
    std::optional<RunRecord> last;
    for (RunRecord& r : runsInto(workspace, tableName))
        if (!series || recordedSeries(r) == *series) last = std::move(r);
    return last;
}

bool mayHaveStoredRows(const RunRecord& r) {
    return r.rowsAdded > 0 || r.rowsReplaced > 0 ||
           (r.outcome != "failed" && r.outcome != "cancelled" && r.outcome != "nothing created");
}

std::vector<RunRecord> lastRunOfEachSeries(IWorkspace& workspace, const std::string& tableName) {
    std::vector<RunRecord> each;
    std::vector<bool> stored;  // whether some run of each series may have stored rows
    for (RunRecord& r : runsInto(workspace, tableName)) {
        const auto series = recordedSeries(r);
        if (!series) continue;
        const bool rows = mayHaveStoredRows(r);
        const auto same = std::find_if(each.begin(), each.end(),
                                       [&](const RunRecord& e) { return recordedSeries(e) == series; });
        if (same == each.end()) {
            each.push_back(std::move(r));
            stored.push_back(rows);
        } else {
            const auto at = static_cast<std::size_t>(same - each.begin());
            stored[at] = stored[at] || rows;
            *same = std::move(r);
        }
    }
    // A series whose runs all failed, were cancelled or created nothing, without a row, is none
    // of the table's (a run stopped before its first request because its TSTypeID held another
    // series, say): bringing it "up to date" would file its rows among that series' rows.
    std::vector<RunRecord> kept;
    for (std::size_t i = 0; i < each.size(); ++i)
        if (stored[i]) kept.push_back(std::move(each[i]));
    return kept;
}

}  // namespace durv
