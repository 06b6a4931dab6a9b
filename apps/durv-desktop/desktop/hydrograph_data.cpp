// Reading time series tables for the hydrograph, and the gage names for its legend.
#include "desktop/hydrograph_data.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <span>

#include "command/run_record.h"
#include "gis/series_readings.h"
#include "runstate/modGlobals.h"
#include "targets/target_kinds.h"

namespace durv::desktop {

namespace {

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
        auto id = readingId(row->value(idField));
        const Value nameValue = row->value(nameField);
        auto* name = std::get_if<std::string>(&nameValue);
        if (id && name && !name->empty()) names.emplace(*id, *name);
    }
}

// Gathers rows into one series per feature ID; the rows of a gage mostly come one after the
// other, so the series of the row before is tried first.
class SeriesCollector {
public:
    void add(const SeriesReading& r) {
        if (!current_ || current_->featureId != r.featureId) {
            current_ = &byId_[r.featureId];
            current_->featureId = r.featureId;
        }
        current_->points.push_back({r.day, r.value, r.second});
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

// The readings a table reads itself, gathered into one collector per part and joined in the
// parts' order.
class CollectingSink final : public ISeriesReadingSink {
public:
    void beginParts(std::size_t parts) override { parts_.resize(parts); }
    void take(std::size_t part, std::span<const SeriesReading> readings) override {
        SeriesCollector& into = parts_[part];
        for (const auto& r : readings) into.add(r);
    }
    std::vector<GageSeries> series() {
        SeriesCollector all;
        for (auto& part : parts_) all.append(std::move(part));
        parts_.clear();
        return all.take();
    }

private:
    std::vector<SeriesCollector> parts_;
};

SeriesReadFields readFields(const ITable& table, std::optional<std::int32_t> typeId) {
    const Fields fields = table.fields();
    const auto roles = timeSeriesRoles(fields);
    if (!roles)
        throw HostError(err::GdbFieldNotFound, table.name() + " is not a time series table (a feature ID, a date and a "
                                                              "value field).");
    SeriesReadFields read{roles->featureId, roles->date, roles->value};
    if (typeId) {
        read.type = fields.findField("TSTypeID");
        if (read.type < 0)
            throw HostError(err::GdbFieldNotFound, table.name() + " has no TSTypeID field to tell its series apart.");
        read.typeId = *typeId;
    }
    return read;
}

}  // namespace

namespace {

// Where a table's runs are recorded: its own workspace, its geodatabase file or its database
// (a run into a database records there too). Throws HostError.
std::shared_ptr<IWorkspace> recordWorkspace(const ITable& table) {
    const std::string address = table.workspacePathName();
    const auto* kind = targets::targetKindOf(address);
    return kind && !kind->isFile ? kind->openWorkspace(address, "") : newAccessWorkspaceFactory()->openFromFile(address);
}

}  // namespace

std::vector<TableSeries> recordedSeriesOf(ITable& table) {
    std::vector<TableSeries> each;
    try {
        for (const RunRecord& run : lastRunOfEachSeries(*recordWorkspace(table), table.name())) {
            const auto series = recordedSeries(run);
            // A run that ended before it had a type row tells no type ID.
            if (!series || run.typeId == 0) continue;
            if (std::none_of(each.begin(), each.end(), [&](const TableSeries& s) { return s.typeId == run.typeId; }))
                each.push_back({*series, run.typeId});
        }
    } catch (const HostError&) {
        // No record to read.
    }
    return each;
}

SeriesChoice recordedKind(ITable& table) {
    try {
        const auto runs = lastRunOfEachSeries(*recordWorkspace(table), table.name());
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

std::vector<GageSeries> readHydrographs(ITable& table, std::optional<std::int32_t> typeId) {
    const SeriesReadFields read = readFields(table, typeId);
    CollectingSink sink;
    if (table.readSeries(read, sink)) return sink.series();
    return readHydrographsByCursor(table, typeId);
}

std::vector<GageSeries> readHydrographsByCursor(ITable& table, std::optional<std::int32_t> typeId) {
    const SeriesReadFields read = readFields(table, typeId);
    SeriesCollector collector;
    auto cursor = table.search();
    SeriesReading r;
    while (auto row = cursor->nextRow()) {
        if (read.type >= 0 && readingId(row->value(read.type)) != read.typeId) continue;
        auto id = readingId(row->value(read.featureId));
        auto value = readingNumber(row->value(read.value));
        if (!id || !value || !readingWhen(row->value(read.date), r.day, r.second)) continue;
        r.featureId = *id;
        r.value = *value;
        collector.add(r);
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
