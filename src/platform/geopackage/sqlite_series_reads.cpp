// Series readings read straight from an SQLite file.
#include "platform/geopackage/sqlite_series_reads.h"

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

#include "gis/instant.h"
#include "gis/value_parse.h"
#include "platform/geopackage/field_values.h"
#include "platform/sqlite/sqlite_db.h"

namespace durv::platform::geopackage {

namespace {

// The columns of a row, read as their stored types where they are what the table normally
// holds (whole numbers, "YYYY-MM-DD" or DATETIME text, reals), else converted as the cursor
// converts them.
bool idColumn(sqlite3_stmt* stmt, int column, FieldType type, std::int32_t& out) {
    if (sqlite3_column_type(stmt, column) == SQLITE_INTEGER) {
        const std::int64_t v = sqlite3_column_int64(stmt, column);
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            out = static_cast<std::int32_t>(v);
            return true;
        }
    }
    const auto id = readingId(sqliteColumnValue(stmt, column, type));
    if (id) out = *id;
    return id.has_value();
}

bool whenColumn(sqlite3_stmt* stmt, int column, const Field& field, SeriesReading& out) {
    if (field.type == FieldType::Date && sqlite3_column_type(stmt, column) == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
        if (field.withTime) {
            if (auto t = parseStoredInstant(std::string_view(text, size))) {
                out.day = t->date;
                out.second = t->hour * 3600 + t->minute * 60 + t->second;
                return true;
            }
        } else if (auto d = parseIsoDate(std::string_view(text, std::min<std::size_t>(size, 10)))) {
            out.day = *d;
            out.second = 0;
            return true;
        }
    }
    return readingWhen(sqliteColumnValue(stmt, column, field.type, field.withTime), out.day, out.second);
}

bool valueColumn(sqlite3_stmt* stmt, int column, FieldType type, double& out) {
    const int storage = sqlite3_column_type(stmt, column);
    if (type != FieldType::String && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
        out = sqlite3_column_double(stmt, column);
        return true;
    }
    const auto number = readingNumber(sqliteColumnValue(stmt, column, type));
    if (number) out = *number;
    return number.has_value();
}

// Readings handed over this many at a time.
constexpr std::size_t kBatch = 4096;

// The readings of the rows a statement gives, handed to the sink as part `part`.
void readRows(sqlite3* db, sqlite3_stmt* stmt, const Field& id, const Field& date, const Field& value,
              const std::string& table, std::size_t part, ISeriesReadingSink& sink) {
    std::vector<SeriesReading> batch;
    batch.reserve(kBatch);
    int rc = SQLITE_OK;
    SeriesReading r;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (idColumn(stmt, 0, id.type, r.featureId) && whenColumn(stmt, 1, date, r) && valueColumn(stmt, 2, value.type, r.value)) {
            batch.push_back(r);
            if (batch.size() == kBatch) {
                sink.take(part, batch);
                batch.clear();
            }
        }
    }
    if (rc != SQLITE_DONE) sqlite::throwSqlite(db, rc, "read the table " + table);
    if (!batch.empty()) sink.take(part, batch);
}

// Rows a part is worth a thread for, and the most threads: reading a row takes SQLite's
// step and three column reads, and a century of days for hundreds of gages is millions.
constexpr std::int64_t kRowsPerPart = 200'000;
constexpr unsigned kMostParts = 4;

}  // namespace

bool readSqliteSeries(const std::string& path, const std::string& table, const Fields& fields,
                      const SeriesReadFields& read, ISeriesReadingSink& sink) {
    if (!sqlite::isSqliteFile(path)) return false;
    sqlite::DatabasePtr db;
    try {
        db = sqlite::openReadOnly(path);
    } catch (const HostError&) {
        return false;
    }
    const Field& id = fields.field(read.featureId);
    const Field& date = fields.field(read.date);
    const Field& value = fields.field(read.value);
    using sqlite::quoteIdentifier;
    const std::string from = " FROM " + quoteIdentifier(table);
    // One series of the table: its type ID compared as the stored whole number, or as the
    // text or real that gives it.
    std::string where;
    if (read.type >= 0) {
        const std::string column = quoteIdentifier(fields.field(read.type).name);
        where = " WHERE " + column + " = " + std::to_string(read.typeId);
    }
    const std::string select = "SELECT " + quoteIdentifier(id.name) + ", " + quoteIdentifier(date.name) + ", " +
                               quoteIdentifier(value.name) + from + where;
    auto whole = sqlite::prepareIfValid(db.get(), select);
    if (!whole) return false;

    // The parts: rowid ranges of about equal length (none for a table without rowids).
    std::int64_t first = 0, last = -1;
    // (Each in a query of its own, which SQLite answers from the end of the table's tree.)
    if (auto range = sqlite::prepareIfValid(db.get(), "SELECT (SELECT min(rowid)" + from + "), (SELECT max(rowid)" +
                                                          from + ")");
        range && sqlite3_step(range.get()) == SQLITE_ROW && sqlite3_column_type(range.get(), 0) == SQLITE_INTEGER) {
        first = sqlite3_column_int64(range.get(), 0);
        last = sqlite3_column_int64(range.get(), 1);
    }
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostParts);
    const auto parts = static_cast<unsigned>(std::clamp<std::int64_t>((last - first + 1) / kRowsPerPart, 1, threads));
    sink.beginParts(parts);
    if (parts == 1) {
        readRows(db.get(), whole.get(), id, date, value, table, 0, sink);
        return true;
    }
    std::vector<std::exception_ptr> failures(parts);
    const std::string ranged = select + (where.empty() ? " WHERE" : " AND") + " rowid BETWEEN ? AND ?";
    const std::int64_t step = (last - first) / parts + 1;
    {
        std::vector<std::jthread> readers;
        for (unsigned p = 0; p < parts; ++p)
            readers.emplace_back([&, p] {
                try {
                    auto own = sqlite::openReadOnly(path);
                    auto stmt = sqlite::prepare(own.get(), ranged, "read the table " + table);
                    sqlite3_bind_int64(stmt.get(), 1, first + step * p);
                    sqlite3_bind_int64(stmt.get(), 2, p + 1 == parts ? last : first + step * (p + 1) - 1);
                    readRows(own.get(), stmt.get(), id, date, value, table, p, sink);
                } catch (...) {
                    failures[p] = std::current_exception();
                }
            });
    }  // every reader joined
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
    return true;
}

}  // namespace durv::platform::geopackage
