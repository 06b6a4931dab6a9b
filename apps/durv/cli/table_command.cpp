// durv table: a time series table summarised per feature ID and type identifier: the days
// stored, the first and the last, the days without a value, the days missing between, the mean.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "cli/commands.h"
#include "cli/listing_json.h"
#include "cli/listing_options.h"
#include "cli/run_options.h"
#include "cli/text_table.h"
#include "gis/filesystem.h"
#include "platform/console/console_progress.h"
#include "platform/gdal/install.h"
#include "services/services_scope.h"
#include "targets/target_kinds.h"
#include "timeseries/modMorvane.h"

namespace durv::cli {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t dayNumber(const Date& d) {
    const int y = d.year - (d.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// The day of a value: a date, the UTC day of an instant (a table of continuous readings), or a
// text that begins with a date.
std::optional<Date> dateOf(const Value& v) {
    if (const auto* d = std::get_if<Date>(&v)) return *d;
    if (const auto* t = std::get_if<DateTime>(&v)) return t->date;
    if (const auto* s = std::get_if<std::string>(&v); s && s->size() >= 10 && (*s)[4] == '-' && (*s)[7] == '-') {
        try {
            return Date{std::stoi(s->substr(0, 4)), std::stoi(s->substr(5, 2)), std::stoi(s->substr(8, 2))};
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

std::optional<double> numberOf(const Value& v) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (const auto* s = std::get_if<std::int16_t>(&v)) return *s;
    return std::nullopt;
}

// The summary of the opened table, whose feature ID, type, date and value fields are `f`.
void summariseTable(ITable& table, const int (&f)[4], const ListingOptions& o, std::ostream& out) {
    const std::string& path = o.source;
    struct Summary {
        std::int64_t rows = 0, nulls = 0, valued = 0;
        double sum = 0;
        std::set<std::int64_t> days;
        std::optional<Date> first, last;
    };
    // Keyed by feature ID and type identifier as numbers, so that 9 comes before 10; Null first.
    using Key = std::optional<std::int64_t>;
    const auto key = [](const Value& v) -> Key {
        if (const auto n = numberOf(v)) return static_cast<std::int64_t>(std::llround(*n));
        return std::nullopt;
    };
    std::map<std::pair<Key, Key>, Summary> groups;
    auto cursor = table.search();
    for (auto row = cursor->nextRow(); row; row = cursor->nextRow()) {
        auto& s = groups[{key(row->value(f[0])), key(row->value(f[1]))}];
        ++s.rows;
        if (const auto day = dateOf(row->value(f[2]))) {
            s.days.insert(dayNumber(*day));
            if (!s.first || *day < *s.first) s.first = day;
            if (!s.last || *s.last < *day) s.last = day;
        }
        if (const auto value = numberOf(row->value(f[3]))) {
            s.sum += *value;
            ++s.valued;
        } else {
            ++s.nulls;
        }
    }
    const auto gaps = [](const Summary& s) -> std::int64_t {
        if (!s.first) return 0;
        return dayNumber(*s.last) - dayNumber(*s.first) + 1 - static_cast<std::int64_t>(s.days.size());
    };

    if (o.json) {
        Json doc;
        doc["geodatabase"] = path;
        doc["table"] = o.table;
        Json list = Json::array();
        for (const auto& [ids, s] : groups) {
            Json j;
            j["featureId"] = ids.first ? Json(*ids.first) : Json();
            j["typeId"] = ids.second ? Json(*ids.second) : Json();
            j["rows"] = s.rows;
            j["days"] = static_cast<std::int64_t>(s.days.size());
            j["first"] = s.first ? Json(isoDateText(*s.first)) : Json();
            j["last"] = s.last ? Json(isoDateText(*s.last)) : Json();
            j["withoutValue"] = s.nulls;
            j["missingDays"] = gaps(s);
            j["mean"] = s.valued ? Json(s.sum / static_cast<double>(s.valued)) : Json();
            list.push_back(j);
        }
        doc["series"] = list;
        out << doc.dump(2) << "\n";
        return;
    }
    const auto idText = [](const Key& k) { return k ? std::to_string(*k) : std::string("(Null)"); };
    TextTable text({"FEATUREID", "TSTYPEID", "ROWS", "DAYS", "FIRST", "LAST", "NO VALUE", "MISSING", "MEAN"});
    for (const auto& [ids, s] : groups) {
        // The point is the decimal separator whatever the locale.
        char mean[64] = "-";
        if (s.valued) *std::to_chars(mean, mean + sizeof mean - 1, s.sum / static_cast<double>(s.valued),
                                     std::chars_format::fixed, 3).ptr = '\0';
        text.addRow({idText(ids.first), idText(ids.second), std::to_string(s.rows), std::to_string(s.days.size()), s.first ? isoDateText(*s.first) : "-",
                     s.last ? isoDateText(*s.last) : "-", std::to_string(s.nulls), std::to_string(gaps(s)), mean});
    }
    text.print(out);
    if (groups.empty()) out << "The table holds no rows.\n";
}


// The target's workspace, as `durv run --gdb` names targets: a geodatabase file or a
// PostgreSQL database (with --schema). Throws UsageError for what the user can mend.
std::shared_ptr<IWorkspace> openTarget(const ListingOptions& o) {
    const std::string& path = o.source;
    const targets::TargetKind& kind = targets::checkedTargetKind(path, o.schema, "GDB");
    if (kind.isFile) {
        // The same file names as `durv run --gdb` takes: .mdb or .gpkg, in any letter case.
        setGeodatabaseExtension(splitGeodatabasePath(path).extension);  // put back with the services
        if (!fileSystem().fileExists(path)) throw UsageError("GDB: \"" + path + "\" does not exist");
    }
    try {
        return kind.openWorkspace(path, o.schema.value_or(""));
    } catch (const HostError& e) {
        // A schema that is not there is the user's to mend; an unreachable server is a failure.
        if (e.number() == err::GdbNotAGeodatabase && kind.hasSchemas) throw UsageError("--schema: " + e.description());
        throw;
    }
}

// Opens the target's table and finds its fields.
int handleTable(const ListingOptions& o, std::ostream& out, std::ostream&) {
    ServicesScope services;
    platform::gdal::installGdalHost();
    platform::console::installConsoleHost();
    const std::string& path = o.source;
    const std::shared_ptr<IWorkspace> workspace = openTarget(o);
    std::shared_ptr<ITable> table;
    try {
        table = workspace->openTable(o.table);
    } catch (const HostError& e) {
        if (e.number() != err::GdbTableNotFound) throw;
    }
    if (!table) throw UsageError("TABLE: \"" + path + "\" has no table \"" + o.table + "\"");
    const Fields fields = table->fields();
    int f[4] = {-1, -1, -1, -1};
    if (o.fields) {
        for (int i = 0; i < 4; ++i) {
            f[i] = fields.findField((*o.fields)[static_cast<std::size_t>(i)]);
            if (f[i] < 0)
                throw UsageError("--fields: \"" + o.table + "\" has no field \"" + (*o.fields)[static_cast<std::size_t>(i)] + "\"");
        }
    } else if (!findTSFields(fields, f[0], f[1], f[2], f[3])) {
        throw UsageError("TABLE: \"" + o.table + "\" has not the fields FeatureID, TSTypeID, TSDateTime and TSValue "
                         "of a time series table; name its fields with --fields FEATUREID,TYPE,DATE,VALUE");
    }

    summariseTable(*table, f, o, out);
    return kExitSuccess;
}

}  // namespace

CommandEntry tableCommand() {
    return CommandEntry::make(
        listingDeclaration(
            "table", "summarise a time series table per feature ID and type",
            "Summarises a time series table of a personal geodatabase or a PostgreSQL database per feature ID and "
            "type identifier: the days stored, the first and the last day, the days without a value (stored as "
            "Null), the days missing between the first and the last, and the mean value.",
            {{"GDB",
              "the personal geodatabase (PATH.mdb or PATH.gpkg), or a PostgreSQL database (PG:\"dbname=...\" or "
              "postgresql://...), the targets durv run writes into"},
             {"TABLE", "the time series table"}},
            {"Options",
             {{"schema", "NAME", "a PostgreSQL database's schema of the table (default public)"},
              {"fields", "FEATUREID,TYPE,DATE,VALUE",
               "the table's feature ID, type, date and value fields (default: FeatureID, TSTypeID, TSDateTime, "
               "TSValue)"}}}),
        readListingOptions, handleTable);
}

}  // namespace durv::cli
