// Update runs on a geodatabase table: the series index, the look-ups by gage and the gage
// transaction.
#include "platform/geopackage/geodatabase_series.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "gis/instant.h"
#include "gis/value_parse.h"

namespace durv::platform::geopackage {

namespace {

// Only the first ten characters are parsed, so a value with a time part still gives its day:
// "2024-03-05T10:15:00Z" is read as "2024-03-05". A NULL column, which max() and min() return for
// a series without rows, gives no date.
std::optional<Date> columnDate(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!text) return std::nullopt;
    return parseIsoDate(std::string_view(text).substr(0, std::min<std::size_t>(10, std::strlen(text))));
}

// Works on one series at a time, the rows sharing a feature ID and a type. Every look-up and
// removal goes through series(), which writes held rows, then resets and binds a cached statement;
// oneDay, oneInstant, storedFrom and removeStored step it. Days and instants share the same date
// column and differ only in how its text is made and parsed. A gage's changes belong between
// beginGage and keepGage or undoGage.
class GeodatabaseSeries final : public ISeriesStore {
public:
    GeodatabaseSeries(std::shared_ptr<GeodatabaseFile> file, std::string table, std::string featureId,
                      std::string type, std::string date, std::string code)
        : file_(std::move(file)), table_(std::move(table)), featureId_(std::move(featureId)), type_(std::move(type)),
          date_(std::move(date)), code_(std::move(code)) {}
    // A gage begun but neither kept nor undone, for example because an exception left the update
    // early, is rolled back here. Otherwise the file's section would stay open and go on holding
    // back commits for every table of the file.
    ~GeodatabaseSeries() override {
        if (inGage_) undoGage();
    }

    bool ensureSeriesIndex() override;
    std::optional<Date> lastDay(std::int32_t featureId, std::int32_t typeId) override;
    std::optional<Date> firstProvisionalDay(std::int32_t featureId, std::int32_t typeId) override;
    std::map<Date, bool> daysFrom(std::int32_t featureId, std::int32_t typeId, const Date& first) override;
    std::int64_t removeDays(std::int32_t featureId, std::int32_t typeId, const std::vector<Date>& days) override;
    std::optional<std::int64_t> lastInstant(std::int32_t featureId, std::int32_t typeId) override;
    std::optional<std::int64_t> firstProvisionalInstant(std::int32_t featureId, std::int32_t typeId) override;
    std::map<std::int64_t, bool> instantsFrom(std::int32_t featureId, std::int32_t typeId, std::int64_t first) override;
    std::int64_t removeInstants(std::int32_t featureId, std::int32_t typeId,
                                const std::vector<std::int64_t>& instants) override;
    void beginGage() override;
    void keepGage() override;
    void undoGage() noexcept override;

private:
    std::string q(const std::string& name) const { return sqlite::quoteIdentifier(name); }
    // "FROM t WHERE fid = ?1 AND type = ?2"
    std::string seriesWhere() const {
        // The numbered parameters let callers append a condition on ?3 after these two. Table and
        // column names cannot be bound as parameters, so they are quoted into the text.
        return " FROM " + q(table_) + " WHERE " + q(featureId_) + " = ?1 AND " + q(type_) + " = ?2";
    }
    // The cached statement, prepared at its first use, reset and bound to the series.
    sqlite3_stmt* series(sqlite::StatementPtr& cache, const std::string& text, std::int32_t featureId,
                         std::int32_t typeId, const std::string& what);
    std::optional<Date> oneDay(sqlite3_stmt* stmt, const std::string& what);
    std::optional<std::int64_t> oneInstant(sqlite3_stmt* stmt, const std::string& what);
    // The series' stored dates (days or instants, as `keyOf` reads a row's first column) from
    // the date text `from` on, each with whether it is provisional: one stored twice counts
    // as provisional only when every row of it is.
    template <class Key, class KeyOf>
    std::map<Key, bool> storedFrom(std::int32_t featureId, std::int32_t typeId, const std::string& from,
                                   const std::string& what, KeyOf keyOf) {
        // Without a code column the query selects NULL in its place, so the row keeps two columns
        // and every date comes out as not provisional.
        const std::string codeColumn = code_.empty() ? "NULL" : q(code_);
        sqlite3_stmt* stmt = series(daysFrom_, "SELECT " + q(date_) + ", " + codeColumn + seriesWhere() + " AND " +
                                                   q(date_) + " >= ?3",
                                    featureId, typeId, what);
        // SQLITE_TRANSIENT makes SQLite copy the text. The statement is cached and a reset keeps
        // its bindings, so a pointer to the caller's string would outlive the string.
        sqlite3_bind_text(stmt, 3, from.c_str(), -1, SQLITE_TRANSIENT);
        std::map<Key, bool> stored;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const std::optional<Key> key = keyOf(stmt);
            // A row whose date is NULL or does not parse is left out of the result and does not
            // stop the reading.
            if (!key) continue;
            const auto* code = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            const bool provisional = code && isProvisionalCodeText(code);
            auto [it, added] = stored.emplace(*key, provisional);
            // Two rows of one date, one provisional and one not, give true && false, which is
            // false in either order; two provisional rows give true. The query needs no ORDER BY
            // because the map sorts the keys and this rule does not depend on row order.
            if (!added) it->second = it->second && provisional;
        }
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) sqlite::throwSqlite(file_->db(), rc, what);
        return stored;
    }
    // Removes the series' rows whose date text is one of these; the number removed.
    std::int64_t removeStored(std::int32_t featureId, std::int32_t typeId, const std::vector<std::string>& texts,
                              const std::string& what);

    // Declared before the statements, so it is destroyed after them: they are finalized while this
    // object still keeps the connection open.
    std::shared_ptr<GeodatabaseFile> file_;
    // An empty code_ means the table has no code field; the other names are required.
    std::string table_, featureId_, type_, date_, code_;
    sqlite::StatementPtr last_, firstProvisional_, daysFrom_, remove_;
    // True between beginGage and keepGage or undoGage; the destructor reads it to decide whether
    // there is something to roll back.
    bool inGage_ = false;
};

// Returns true when it created an index and false when a fitting one was already there, so calling
// it again changes nothing.
bool GeodatabaseSeries::ensureSeriesIndex() {
    file_->commit();
    sqlite3* db = file_->db();
    const std::string what = "index the table " + table_;
    // Any index whose first three columns are the series' fields serves.
    auto indexes = sqlite::prepare(db, "SELECT name FROM pragma_index_list(?1)", what);
    sqlite3_bind_text(indexes.get(), 1, table_.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(indexes.get()) == SQLITE_ROW) {
        const std::string index = reinterpret_cast<const char*>(sqlite3_column_text(indexes.get(), 0));
        // The order of the columns counts. An index on (feature ID, type, date, code) matches all
        // three and serves; one on (type, feature ID, date) fails at its first column.
        auto columns = sqlite::prepare(db, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno LIMIT 3", what);
        sqlite3_bind_text(columns.get(), 1, index.c_str(), -1, SQLITE_TRANSIENT);
        int matched = 0;
        for (const std::string* wanted : {&featureId_, &type_, &date_}) {
            if (sqlite3_step(columns.get()) != SQLITE_ROW) break;
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0));
            // The name is NULL when the index column is an expression or the rowid. Names are
            // compared without regard to case, as SQLite itself does for columns.
            if (!name || sqlite3_stricmp(name, wanted->c_str()) != 0) break;
            ++matched;
        }
        if (matched == 3) return false;
    }
    // A plain index in the table's own schema: GDAL re-creates such indexes when it rebuilds a
    // table, and QGIS edits GeoPackages through GDAL.
    std::string name = table_ + "_series_idx";
    // Tries the plain name, then numbered ones: for a table "flows", flows_series_idx,
    // flows_series_idx2, flows_series_idx3. All of sqlite_master is searched, not just its
    // indexes, because an index may not take the name of a table either.
    for (int n = 2;; ++n) {
        auto taken = sqlite::prepare(db, "SELECT 1 FROM sqlite_master WHERE name = ?1 COLLATE NOCASE", what);
        sqlite3_bind_text(taken.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(taken.get()) != SQLITE_ROW) break;
        name = table_ + "_series_idx" + std::to_string(n);
    }
    // Not UNIQUE, since a date may be stored twice in a series. A unique index would also make
    // GeodatabaseTable::canHoldRows refuse to hold rows back, and each row would then be inserted
    // by its own statement.
    const std::string ddl = "CREATE INDEX " + q(name) + " ON " + q(table_) + " (" + q(featureId_) + ", " + q(type_) +
                            ", " + q(date_) + ")";
    sqlite::exec(db, ddl.c_str(), what);
    return true;
}

sqlite3_stmt* GeodatabaseSeries::series(sqlite::StatementPtr& cache, const std::string& text, std::int32_t featureId,
                                        std::int32_t typeId, const std::string& what) {
    // Inside a gage's section this call only writes the held rows and commits nothing, so look-ups
    // and removals there stay part of the one transaction.
    file_->commit();  // rows held back are written first, so the answer counts them
    if (!cache) cache = sqlite::prepare(file_->db(), text, what);
    sqlite3_stmt* stmt = cache.get();
    // Also clears the state left by a step that threw before its own reset. Bindings survive a
    // reset, so a caller whose text has a ?3 must bind it again on each use.
    sqlite3_reset(stmt);
    sqlite3_bind_int(stmt, 1, featureId);
    sqlite3_bind_int(stmt, 2, typeId);
    return stmt;
}

// For a query with a bare max() or min(), which returns exactly one row even when nothing matches.
// Any other result of the step is therefore an error, and an empty series shows as a NULL in that
// row.
std::optional<Date> GeodatabaseSeries::oneDay(sqlite3_stmt* stmt, const std::string& what) {
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) sqlite::throwSqlite(file_->db(), rc, what);
    auto day = columnDate(stmt, 0);
    // Only after the date has been read, because a reset invalidates the column's text. Left
    // unreset, the statement would keep its read open on the connection.
    sqlite3_reset(stmt);
    return day;
}

std::optional<Date> GeodatabaseSeries::lastDay(std::int32_t featureId, std::int32_t typeId) {
    const std::string what = "find the last day stored in " + table_;
    return oneDay(series(last_, "SELECT max(" + q(date_) + ")" + seriesWhere(), featureId, typeId, what), what);
}

std::optional<Date> GeodatabaseSeries::firstProvisionalDay(std::int32_t featureId, std::int32_t typeId) {
    if (code_.empty()) return std::nullopt;
    const std::string what = "find the provisional days stored in " + table_;
    return oneDay(series(firstProvisional_,
                         "SELECT min(" + q(date_) + ")" + seriesWhere() + " AND " + provisionalCodeCondition(q(code_)),
                         featureId, typeId, what),
                  what);
}

// The bound is inclusive and compared as text. A stored value with a time part on the first day,
// such as "2024-03-05T10:15:00Z", sorts after "2024-03-05" and is found too.
std::map<Date, bool> GeodatabaseSeries::daysFrom(std::int32_t featureId, std::int32_t typeId, const Date& first) {
    return storedFrom<Date>(featureId, typeId, isoDateText(first), "read the days stored in " + table_,
                            [](sqlite3_stmt* stmt) { return columnDate(stmt, 0); });
}

std::int64_t GeodatabaseSeries::removeDays(std::int32_t featureId, std::int32_t typeId, const std::vector<Date>& days) {
    std::vector<std::string> texts;
    for (const Date& day : days) texts.push_back(isoDateText(day));
    return removeStored(featureId, typeId, texts, "remove the days sent again from " + table_);
}

std::int64_t GeodatabaseSeries::removeStored(std::int32_t featureId, std::int32_t typeId,
                                             const std::vector<std::string>& texts, const std::string& what) {
    // Leaves before beginStore, so an empty list opens no write batch.
    if (texts.empty()) return 0;
    file_->beginStore();
    std::int64_t removed = 0;
    for (const std::string& text : texts) {
        sqlite3_stmt* stmt =
            series(remove_, "DELETE" + seriesWhere() + " AND " + q(date_) + " = ?3", featureId, typeId, what);
        sqlite3_bind_text(stmt, 3, text.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        // The result code is kept first, so that the statement is already reset when a failure
        // throws.
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) file_->throwWriteFailure(rc, what);
        // Read straight after the DELETE, before the next round's series() can write held rows and
        // change the count. A date stored twice counts 2; a date listed twice adds nothing the
        // second time.
        removed += sqlite3_changes(file_->db());
    }
    return removed;
}

// Instants are stored as "YYYY-MM-DDTHH:MM:SSZ", whose text order is their time order, so the
// day queries' max, min and comparisons serve them as they are.
std::optional<std::int64_t> GeodatabaseSeries::oneInstant(sqlite3_stmt* stmt, const std::string& what) {
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) sqlite::throwSqlite(file_->db(), rc, what);
    std::optional<std::int64_t> instant;
    // A series without rows and a text that is not a valid instant both end as no instant.
    if (const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)))
        if (const auto t = parseStoredInstant(text)) instant = epochSeconds(*t);
    sqlite3_reset(stmt);
    return instant;
}

std::optional<std::int64_t> GeodatabaseSeries::lastInstant(std::int32_t featureId, std::int32_t typeId) {
    const std::string what = "find the last instant stored in " + table_;
    // The query text equals lastDay's, so both can share the cached statement; only the parsing of
    // the answer differs.
    return oneInstant(series(last_, "SELECT max(" + q(date_) + ")" + seriesWhere(), featureId, typeId, what), what);
}

std::optional<std::int64_t> GeodatabaseSeries::firstProvisionalInstant(std::int32_t featureId, std::int32_t typeId) {
    if (code_.empty()) return std::nullopt;
    const std::string what = "find the provisional readings stored in " + table_;
    return oneInstant(series(firstProvisional_,
                             "SELECT min(" + q(date_) + ")" + seriesWhere() + " AND substr(" + q(code_) + ", 1, 1) = 'P'",
                             featureId, typeId, what),
                      what);
}

std::map<std::int64_t, bool> GeodatabaseSeries::instantsFrom(std::int32_t featureId, std::int32_t typeId,
                                                             std::int64_t first) {
    // The bound has to be written in exactly the stored form, since the query compares texts and
    // not times. The query is the one daysFrom uses, so the cached statement serves both.
    return storedFrom<std::int64_t>(featureId, typeId, isoDateTimeText(fromEpochSeconds(first)),
                                    "read the instants stored in " + table_, [](sqlite3_stmt* stmt) {
                                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                                        const auto instant = text ? parseStoredInstant(text) : std::nullopt;
                                        return instant ? std::optional<std::int64_t>(epochSeconds(*instant)) : std::nullopt;
                                    });
}

std::int64_t GeodatabaseSeries::removeInstants(std::int32_t featureId, std::int32_t typeId,
                                               const std::vector<std::int64_t>& instants) {
    std::vector<std::string> texts;
    // Rows are matched by equal text, so each instant must be written exactly as it was when
    // stored.
    for (const std::int64_t instant : instants) texts.push_back(isoDateTimeText(fromEpochSeconds(instant)));
    return removeStored(featureId, typeId, texts, "remove the readings sent again from " + table_);
}

void GeodatabaseSeries::beginGage() {
    file_->beginSection();
    // Set only once the section has begun: if beginSection throws, the destructor does not undo a
    // section that was never opened.
    inGage_ = true;
}

void GeodatabaseSeries::keepGage() {
    inGage_ = false;
    file_->keepSection();
}

// Must not throw, because the destructor calls it, possibly while another exception is on its way.
// Clearing the flag keeps the destructor from undoing a second time.
void GeodatabaseSeries::undoGage() noexcept {
    inGage_ = false;
    file_->undoSection();
}

}  // namespace

// The code field alone is optional: a negative index becomes an empty name, which turns off the
// provisional look-ups. The store shares ownership of the file, so the connection stays open as
// long as the store lives.
std::unique_ptr<ISeriesStore> newGeodatabaseSeries(std::shared_ptr<GeodatabaseFile> file, std::string table,
                                                   const Fields& fields, const SeriesFields& series) {
    auto name = [&](int index) { return fields.field(index).name; };  // throws for an index outside the list
    return std::make_unique<GeodatabaseSeries>(std::move(file), std::move(table), name(series.featureId),
                                               name(series.type), name(series.date),
                                               series.code >= 0 ? name(series.code) : std::string());
}

}  // namespace durv::platform::geopackage
