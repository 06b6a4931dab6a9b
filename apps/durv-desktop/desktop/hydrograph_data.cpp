// Reading time series tables for the hydrograph, and the gage names for its legend.
#include "desktop/hydrograph_data.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <exception>
#include <optional>
#include <thread>
#include <sqlite3.h>

#include "command/run_record.h"
#include "desktop/sqlite_file.h"
#include "gis/instant.h"
#include "gis/value_parse.h"
#include "platform/geopackage/field_values.h"
#include "runstate/modGlobals.h"

namespace durv::desktop {

namespace {

std::optional<std::int32_t> asFeatureId(const Value& v) {
    if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (auto* i = std::get_if<std::int16_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v); d && std::isfinite(*d) && std::abs(*d) < 2147483647.0)
        return static_cast<std::int32_t>(std::nearbyint(*d));
    if (auto* s = std::get_if<std::string>(&v)) {
        std::int32_t n = 0;
        auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), n);
        if (ec == std::errc() && end == s->data() + s->size()) return n;
    }
    return std::nullopt;
}

std::optional<Date> asDate(const Value& v) {
    if (auto* d = std::get_if<Date>(&v)) return *d;
    if (auto* s = std::get_if<std::string>(&v); s && s->size() >= 10 && (*s)[4] == '-' && (*s)[7] == '-') {
        Date d;
        auto num = [&](int from, int len, int& out) {
            auto [end, ec] = std::from_chars(s->data() + from, s->data() + from + len, out);
            return ec == std::errc() && end == s->data() + from + len;
        };
        if (num(0, 4, d.year) && num(5, 2, d.month) && num(8, 2, d.day)) return d;
    }
    return std::nullopt;
}

// A day and the second of it: an instant's, or a day's (second 0).
struct When {
    Date day;
    int second = 0;
};

std::optional<When> asWhen(const Value& v) {
    if (auto* t = std::get_if<DateTime>(&v)) return When{t->date, t->hour * 3600 + t->minute * 60 + t->second};
    if (auto* s = std::get_if<std::string>(&v); s && s->size() >= 19 && (*s)[10] == 'T') {
        if (auto t = parseStoredInstant(*s)) return When{t->date, t->hour * 3600 + t->minute * 60 + t->second};
    }
    if (auto d = asDate(v)) return When{*d, 0};
    return std::nullopt;
}

std::optional<double> asNumber(const Value& v) {
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (auto* i = std::get_if<std::int16_t>(&v)) return *i;
    return std::nullopt;
}

bool containsNoCase(const std::string& text, const std::string& part) {
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return it != text.end();
}

// The names one layer gives, keyed by the values of its feature ID field.
void collectNames(IFeatureLayer& layer, int idField, std::map<std::int32_t, std::string>& names) {
    auto fc = layer.featureClass();
    const Fields fields = fc->fields();
    int nameField = -1;
    for (int i = 0; i < fields.fieldCount() && nameField < 0; ++i)
        if (i != idField && fields.field(i).type == FieldType::String && containsNoCase(fields.field(i).name, "name"))
            nameField = i;
    if (nameField < 0) return;
    auto cursor = fc->search();
    while (auto row = cursor->nextRow()) {
        auto id = asFeatureId(row->value(idField));
        const Value nameValue = row->value(nameField);
        auto* name = std::get_if<std::string>(&nameValue);
        if (id && name && !name->empty()) names.emplace(*id, *name);
    }
}

// Gathers rows into one series per feature ID; the rows of a gage mostly come one after the
// other, so the series of the row before is tried first.
class SeriesCollector {
public:
    void add(std::int32_t id, const When& when, double value) {
        if (!current_ || current_->featureId != id) {
            current_ = &byId_[id];
            current_->featureId = id;
        }
        current_->points.push_back({when.day, value, when.second});
    }
    // The series of rows that came after this collector's: appended to its own.
    void append(SeriesCollector&& later) {
        for (auto& [id, series] : later.byId_) {
            GageSeries& mine = byId_[id];
            mine.featureId = id;
            if (mine.points.empty())
                mine.points = std::move(series.points);
            else
                mine.points.insert(mine.points.end(), series.points.begin(), series.points.end());
        }
        later.byId_.clear();
        later.current_ = nullptr;
        current_ = nullptr;
    }
    // In ascending feature ID order, each by date (rows of one day keep their order).
    std::vector<GageSeries> take() {
        std::vector<GageSeries> out;
        out.reserve(byId_.size());
        const auto byDay = [](const SeriesPoint& a, const SeriesPoint& b) {
            return a.day != b.day ? a.day < b.day : a.second < b.second;
        };
        for (auto& [id, series] : byId_) {
            if (!std::is_sorted(series.points.begin(), series.points.end(), byDay))
                std::stable_sort(series.points.begin(), series.points.end(), byDay);
            out.push_back(std::move(series));
        }
        byId_.clear();
        current_ = nullptr;
        return out;
    }

private:
    std::map<std::int32_t, GageSeries> byId_;
    GageSeries* current_ = nullptr;
};

// The three columns of a row, read as their stored types where they are what the table
// normally holds (whole numbers, "YYYY-MM-DD" text, reals), else converted as the cursor
// converts them.
std::optional<std::int32_t> featureIdColumn(sqlite3_stmt* stmt, int column, FieldType type) {
    if (sqlite3_column_type(stmt, column) == SQLITE_INTEGER) {
        const std::int64_t v = sqlite3_column_int64(stmt, column);
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(v);
    }
    return asFeatureId(platform::geopackage::sqliteColumnValue(stmt, column, type));
}

std::optional<When> dateColumn(sqlite3_stmt* stmt, int column, const Field& field) {
    if (field.type == FieldType::Date && sqlite3_column_type(stmt, column) == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
        if (field.withTime) {
            if (auto t = parseStoredInstant(std::string_view(text, size)))
                return When{t->date, t->hour * 3600 + t->minute * 60 + t->second};
        } else if (auto d = parseIsoDate(std::string_view(text, std::min<std::size_t>(size, 10)))) {
            return When{*d, 0};
        }
    }
    return asWhen(platform::geopackage::sqliteColumnValue(stmt, column, field.type, field.withTime));
}

std::optional<double> valueColumn(sqlite3_stmt* stmt, int column, FieldType type) {
    const int storage = sqlite3_column_type(stmt, column);
    if (type != FieldType::String && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER))
        return sqlite3_column_double(stmt, column);
    return asNumber(platform::geopackage::sqliteColumnValue(stmt, column, type));
}

// The three columns of the rows a statement gives, gathered into series.
void collectRows(sqlite3* db, sqlite3_stmt* stmt, const Field& id, const Field& date, const Field& value,
                 const std::string& table, SeriesCollector& into) {
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto featureId = featureIdColumn(stmt, 0, id.type);
        auto day = dateColumn(stmt, 1, date);
        auto number = valueColumn(stmt, 2, value.type);
        if (featureId && day && number) into.add(*featureId, *day, *number);
    }
    if (rc != SQLITE_DONE) platform::sqlite::throwSqlite(db, rc, "read the table " + table);
}

// Rows a part is worth a thread for, and the most threads: reading a row takes SQLite's
// step and three column reads, and a century of days for hundreds of gages is millions.
constexpr std::int64_t kRowsPerPart = 200'000;
constexpr unsigned kMostParts = 4;

// A table of a GeoPackage or personal geodatabase read straight from its file, three typed
// columns a row, without a row object for each; a long table in parts by rowid, each read by
// a thread on a connection of its own. None when the table's source is no SQLite file or the
// file does not name the table and its fields as the map does (the cursor reads it then).
std::optional<std::vector<GageSeries>> readFromSqliteFile(ITable& table, const TimeSeriesRoles& roles) {
    const std::string path = table.workspacePathName();
    if (!isSqliteFile(path)) return std::nullopt;
    table.flush();  // rows stored and not yet committed are read too
    platform::sqlite::DatabasePtr db;
    try {
        db = openSqliteReadOnly(path);
    } catch (const HostError&) {
        return std::nullopt;
    }
    const std::string name = table.name();
    const Fields fields = table.fields();
    const Field& id = fields.field(roles.featureId);
    const Field& date = fields.field(roles.date);
    const Field& value = fields.field(roles.value);
    using platform::sqlite::quoteIdentifier;
    const std::string from = " FROM " + quoteIdentifier(name);
    const std::string select = "SELECT " + quoteIdentifier(id.name) + ", " + quoteIdentifier(date.name) + ", " +
                               quoteIdentifier(value.name) + from;
    auto whole = platform::sqlite::prepareIfValid(db.get(), select);
    if (!whole) return std::nullopt;

    // The parts: rowid ranges of about equal length (none for a table without rowids).
    std::int64_t first = 0, last = -1;
    // (Each in a query of its own, which SQLite answers from the end of the table's tree.)
    if (auto range = platform::sqlite::prepareIfValid(db.get(), "SELECT (SELECT min(rowid)" + from + "), (SELECT max(rowid)" +
                                                                    from + ")");
        range && sqlite3_step(range.get()) == SQLITE_ROW && sqlite3_column_type(range.get(), 0) == SQLITE_INTEGER) {
        first = sqlite3_column_int64(range.get(), 0);
        last = sqlite3_column_int64(range.get(), 1);
    }
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostParts);
    const auto parts = static_cast<unsigned>(std::clamp<std::int64_t>((last - first + 1) / kRowsPerPart, 1, threads));
    SeriesCollector collector;
    if (parts == 1) {
        collectRows(db.get(), whole.get(), id, date, value, name, collector);
        return collector.take();
    }
    std::vector<SeriesCollector> collected(parts);
    std::vector<std::exception_ptr> failures(parts);
    {
        std::vector<std::jthread> readers;
        const std::int64_t step = (last - first) / parts + 1;
        for (unsigned p = 0; p < parts; ++p)
            readers.emplace_back([&, p] {
                try {
                    auto own = openSqliteReadOnly(path);
                    auto stmt = platform::sqlite::prepare(own.get(), select + " WHERE rowid BETWEEN ? AND ?",
                                                          "read the table " + name);
                    sqlite3_bind_int64(stmt.get(), 1, first + step * p);
                    sqlite3_bind_int64(stmt.get(), 2, p + 1 == parts ? last : first + step * (p + 1) - 1);
                    collectRows(own.get(), stmt.get(), id, date, value, name, collected[p]);
                } catch (...) {
                    failures[p] = std::current_exception();
                }
            });
    }  // every reader joined
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
    for (auto& part : collected) collector.append(std::move(part));  // in rowid order
    return collector.take();
}

}  // namespace

SeriesChoice recordedKind(ITable& table) {
    try {
        auto workspace = newAccessWorkspaceFactory()->openFromFile(table.workspacePathName());
        const auto runs = lastRunOfEachSeries(*workspace, table.name());
        if (runs.size() == 1)
            if (auto series = recordedSeries(runs.front())) return *series;
    } catch (const HostError&) {
        // No record to read: the words of the daily mean discharge, as always.
    }
    return {};
}

std::optional<TimeSeriesRoles> timeSeriesRoles(const Fields& fields) {
    // As the field dialog preselects: among the fields of the role's type, the one with the
    // earliest preferred name (compared in upper case), else the first.
    auto pick = [&](FieldType type, std::initializer_list<const char*> preferred) {
        auto upper = [](std::string text) {
            for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return text;
        };
        for (const char* name : preferred)
            for (int i = 0; i < fields.fieldCount(); ++i)
                if (fields.field(i).type == type && upper(fields.field(i).name) == upper(name)) return i;
        for (int i = 0; i < fields.fieldCount(); ++i)
            if (fields.field(i).type == type) return i;
        return -1;
    };
    TimeSeriesRoles roles{pick(FieldType::Integer, {"FeatureID"}), pick(FieldType::Date, {"TSDateTime", "TimeStamp"}),
                          pick(FieldType::Double, {"TSValue", "Value"})};
    // The standard names whatever their types (a table made elsewhere may store them otherwise).
    if (const int i = fields.findField("FeatureID"); i >= 0) roles.featureId = i;
    if (const int i = fields.findField("TSDateTime"); i >= 0) roles.date = i;
    if (const int i = fields.findField("TSValue"); i >= 0) roles.value = i;
    if (roles.featureId < 0 || roles.date < 0 || roles.value < 0) return std::nullopt;
    return roles;
}

bool isTimeSeriesTable(const ITable& table) { return timeSeriesRoles(table.fields()).has_value(); }

std::vector<GageSeries> readHydrographs(ITable& table) {
    const auto roles = timeSeriesRoles(table.fields());
    if (!roles)
        throw HostError(err::GdbFieldNotFound, table.name() + " is not a time series table (a feature ID, a date and a "
                                                              "value field).");
    if (auto fromFile = readFromSqliteFile(table, *roles)) return std::move(*fromFile);
    return readHydrographsByCursor(table);
}

std::vector<GageSeries> readHydrographsByCursor(ITable& table) {
    const auto roles = timeSeriesRoles(table.fields());
    if (!roles)
        throw HostError(err::GdbFieldNotFound, table.name() + " is not a time series table (a feature ID, a date and a "
                                                              "value field).");
    const int idField = roles->featureId, dateField = roles->date, valueField = roles->value;
    SeriesCollector collector;
    auto cursor = table.search();
    while (auto row = cursor->nextRow()) {
        auto id = asFeatureId(row->value(idField));
        auto day = asWhen(row->value(dateField));
        auto value = asNumber(row->value(valueField));
        if (id && day && value) collector.add(*id, *day, *value);
    }
    return collector.take();
}

std::map<std::int32_t, std::string> gageNames(IMap& map) {
    // The map's point layers that can be read; a layer whose source went missing gives no names.
    std::vector<std::pair<std::shared_ptr<IFeatureLayer>, Fields>> pointLayers;
    for (int i = 0; i < map.layerCount(); ++i) {
        auto layer = map.layer(i);
        if (layer->kind() != LayerKind::Feature) continue;
        auto fl = std::dynamic_pointer_cast<IFeatureLayer>(layer);
        try {
            auto fc = fl->featureClass();
            if (fc->shapeType() == esriGeometryPoint) pointLayers.emplace_back(fl, fc->fields());
        } catch (const HostError&) {
        }
    }
    std::map<std::int32_t, std::string> names;
    // The gage layer of the last retrieval, when the map still has it.
    if (!g_strLayers.empty() && g_strGageFields.size() > 1)
        for (const auto& [layer, fields] : pointLayers)
            if (layer->name() == g_strLayers[0]) {
                if (const int idField = fields.findField(g_strGageFields[1]); idField >= 0) collectNames(*layer, idField, names);
                if (!names.empty()) return names;
                break;
            }
    for (const auto& [layer, fields] : pointLayers) {
        int idField = fields.findField("HydroID");
        if (idField < 0) idField = fields.findField("FeatureID");
        if (idField >= 0) collectNames(*layer, idField, names);
    }
    return names;
}

std::string legendLabel(std::int32_t featureId, const std::map<std::int32_t, std::string>& names) {
    auto it = names.find(featureId);
    return it == names.end() ? "FeatureID " + std::to_string(featureId) : std::to_string(featureId) + " " + it->second;
}

double epochDays(const Date& d) {
    // Days from civil (proleptic Gregorian), after H. Hinnant's algorithm.
    const int y = d.year - (d.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<double>(era) * 146097 + doe - 719468;
}

double epochTime(const SeriesPoint& p) { return epochDays(p.day) + p.second / 86400.0; }

std::vector<std::vector<std::pair<double, double>>> drawnRuns(const std::vector<SeriesPoint>& points, double fromDay,
                                                             double toDay, int columns, bool logAxis) {
    using Point = std::pair<double, double>;
    std::vector<std::vector<Point>> runs;
    if (toDay < fromDay || columns <= 0) return runs;
    const double daysPerColumn = (toDay - fromDay + 1) / columns;
    // The spacing of the points, in days: one for days; for readings at times of day the
    // smallest step among the first ones (a 15-minute record: 1/96), so that a record with
    // more readings than pixel columns is thinned as a daily one with more days is.
    double step = 1;
    if (std::any_of(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(points.size(), 200)),
                    [](const SeriesPoint& p) { return p.second != 0; })) {
        for (std::size_t i = 1; i < std::min<std::size_t>(points.size(), 200); ++i) {
            const double gap = epochTime(points[i]) - epochTime(points[i - 1]);
            if (gap > 0) step = std::min(step, gap);
        }
    }
    std::vector<Point> run;
    const auto add = [&](const Point& p) {
        if (run.empty() || run.back() != p) run.push_back(p);
    };
    // The pixel column being gathered: its lowest and highest points, and the run's last.
    long column = -1;
    Point low, high, last;
    auto flush = [&] {
        if (column < 0) return;
        if (low.first <= high.first) {
            add(low);
            add(high);
        } else {
            add(high);
            add(low);
        }
        column = -1;
    };
    auto finish = [&] {
        flush();
        if (run.empty()) return;
        add(last);
        runs.push_back(std::move(run));
        run = {};
    };
    double previous = 0;
    bool any = false;
    for (const auto& p : points) {
        const double day = epochTime(p);
        // One day either side of the range, so that the line runs to the plot's edges.
        if (day < fromDay - 1 || day > toDay + 1) {
            if (any && day > toDay + 1) break;
            continue;
        }
        if (logAxis && p.value <= 0) {
            finish();
            any = false;
            continue;
        }
        if (any && day - previous > 1) finish();
        previous = day;
        any = true;
        const Point point{day, p.value};
        last = point;
        if (daysPerColumn <= step) {
            add(point);
            continue;
        }
        if (run.empty() && column < 0) add(point);  // the run's first day
        const long c = static_cast<long>(std::floor((day - fromDay) / daysPerColumn));
        if (c != column) {
            flush();
            column = c;
            low = high = point;
            continue;
        }
        if (point.second < low.second) low = point;
        if (point.second > high.second) high = point;
    }
    finish();
    return runs;
}

}  // namespace durv::desktop
