// The rows of an SQLite table by key.
#include "platform/geopackage/sqlite_keyed_rows.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>

#include "platform/geopackage/field_values.h"
#include "platform/sqlite/sqlite_db.h"

namespace durv::platform::geopackage {

namespace {

// The keys of one order, on a connection of its own.
class SqliteKeyStream final : public IKeyStream {
public:
    SqliteKeyStream(const std::string& path, const std::string& query)
        : db_(sqlite::openReadOnly(path)), stmt_(sqlite::prepare(db_.get(), query, "read the keys")) {}

    // Appends up to `most` keys and tells whether the caller should go on. With five keys read two
    // at a time, the calls add 2, 2 and 1 and return true, and the fourth returns false. With four
    // keys the third call adds nothing and returns false, since only then does the step report the
    // end.
    bool next(std::vector<std::int64_t>& into, std::size_t most) override {
        if (done_) return false;
        std::size_t n = 0;
        int rc = SQLITE_ROW;
        while (n < most && (rc = sqlite3_step(stmt_.get())) == SQLITE_ROW) {
            into.push_back(sqlite3_column_int64(stmt_.get(), 0));
            ++n;
        }
        // Remembered because stepping a finished statement again would restart the query and
        // deliver the keys a second time.
        if (rc == SQLITE_DONE) done_ = true;
        else if (rc != SQLITE_ROW) sqlite::throwSqlite(db_.get(), rc, "read the keys");
        return n > 0 || !done_;
    }
    // Meant to be called while another thread is inside next(), whose step then fails and throws.
    // The connection belongs to this stream alone, so no other query is stopped.
    void interrupt() noexcept override { sqlite3_interrupt(db_.get()); }

private:
    // Declared before the statement, so that it is opened first and closed last.
    sqlite::DatabasePtr db_;
    sqlite::StatementPtr stmt_;
    bool done_ = false;
};

class SqliteKeyedRows final : public IKeyedRows {
public:
    // Takes table and key already quoted, since they go into the SQL as they are. selectColumns
    // must list the columns in the order of `columns`, because readRow matches them by position.
    SqliteKeyedRows(std::string path, sqlite::DatabasePtr db, std::string table, std::string key,
                    std::vector<Field> columns, const std::string& selectColumns)
        : path_(std::move(path)), db_(std::move(db)), table_(std::move(table)), key_(std::move(key)),
          columns_(std::move(columns)) {
        for (const Field& f : columns_) columnSql_.push_back(sqlite::quoteIdentifier(f.name));
        byKey_ = sqlite::prepare(db_.get(), "SELECT " + selectColumns + " FROM " + table_ + " WHERE " + key_ + " = ?",
                                 "read a row of " + table_);
        // Stepped only as far as a page needs: the key's order is the table's own, no sort.
        fromKey_ = sqlite::prepare(db_.get(),
                                   "SELECT " + selectColumns + " FROM " + table_ + " WHERE " + key_ + " >= ? ORDER BY " + key_,
                                   "read rows of " + table_);
    }

    const std::vector<Field>& columns() const override { return columns_; }

    // Each call opens a new connection from path_, so a long key scan can run alongside the page
    // reads on db_.
    std::unique_ptr<IKeyStream> keys(int column, bool descending) override {
        return std::make_unique<SqliteKeyStream>(path_, "SELECT " + key_ + " FROM " + table_ + " ORDER BY " +
                                                            keyOrderSql(columns_, columnSql_, key_, column, descending));
    }

    // The key need not exist: with keys 3, 7 and 9, rowsFrom(5, 2) gives the rows of 7 and 9.
    // Fewer than `count` rows come back when the table ends first.
    std::vector<std::vector<Value>> rowsFrom(std::int64_t key, std::size_t count) override {
        std::vector<std::vector<Value>> rows;
        // A statement must be reset before it is bound again, and an exception in readRow would
        // have left it in mid-row.
        sqlite3_reset(fromKey_.get());
        sqlite3_bind_int64(fromKey_.get(), 1, key);
        int rc = SQLITE_ROW;
        while (rows.size() < count && (rc = sqlite3_step(fromKey_.get())) == SQLITE_ROW) rows.push_back(readRow(fromKey_.get()));
        // Ends the read at once, so that a page cut short by `count` does not hold its read lock
        // until the next call. The outcome is already in rc.
        sqlite3_reset(fromKey_.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) sqlite::throwSqlite(db_.get(), rc, "read rows of " + table_);
        return rows;
    }

    std::optional<std::vector<Value>> row(std::int64_t key) override {
        sqlite3_reset(byKey_.get());
        sqlite3_bind_int64(byKey_.get(), 1, key);
        const int rc = sqlite3_step(byKey_.get());
        std::optional<std::vector<Value>> values;
        // The row must be read before the reset below, which ends it. When no row has the key,
        // values stays empty and no error is raised.
        if (rc == SQLITE_ROW) values = readRow(byKey_.get());
        sqlite3_reset(byKey_.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) sqlite::throwSqlite(db_.get(), rc, "read a row of " + table_);
        return values;
    }

    // Returns the matching keys without an ORDER BY, so callers cannot rely on their order.
    std::vector<std::int64_t> keysWhere(const std::string& filter) override {
        // The user's filter on a read-only connection, as one expression: a second statement
        // (after a semicolon) is refused.
        const std::string text = "SELECT " + key_ + " FROM " + table_ + " WHERE (" + filter + ")";
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db_.get(), text.c_str(), static_cast<int>(text.size()), &raw, &tail);
        // Owns the statement from here on, so the throws below release it too.
        sqlite::StatementPtr stmt(raw);
        if (rc != SQLITE_OK || !stmt)
            throw HostError(err::InvalidArgument, "The filter \"" + filter + "\" is refused: " + sqlite3_errmsg(db_.get()));
        // tail points into `text`, just past the first statement. Only blanks and semicolons may
        // follow it.
        if (tail && std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos)
            throw HostError(err::InvalidArgument, "The filter \"" + filter + "\" is refused: it must be one expression.");
        std::vector<std::int64_t> keys;
        int step;
        while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW) keys.push_back(sqlite3_column_int64(stmt.get(), 0));
        // Some errors in an expression show only while rows are evaluated, and they are reported
        // as a refused filter too.
        if (step != SQLITE_DONE)
            throw HostError(err::InvalidArgument, "The filter \"" + filter + "\" is refused: " + sqlite3_errmsg(db_.get()));
        return keys;
    }

private:
    // Result column c belongs to columns_[c]. With no columns, each row is an empty vector but
    // still counts as a row.
    std::vector<Value> readRow(sqlite3_stmt* stmt) const {
        std::vector<Value> values;
        values.reserve(columns_.size());
        for (std::size_t c = 0; c < columns_.size(); ++c)
            values.push_back(sqliteColumnValue(stmt, static_cast<int>(c), columns_[c].type, columns_[c].withTime));
        return values;
    }

    std::string path_;
    sqlite::DatabasePtr db_;
    std::string table_;  // quoted
    std::string key_;    // the key column, quoted
    std::vector<Field> columns_;
    std::vector<std::string> columnSql_;  // each column's name, quoted
    // Declared after db_, so both statements are finalized before their connection closes.
    sqlite::StatementPtr byKey_, fromKey_;
};

}  // namespace

std::unique_ptr<IKeyedRows> openSqliteKeyedRows(const std::string& path, const std::string& table, const Fields& fields) {
    if (!sqlite::isSqliteFile(path)) return nullptr;
    try {
        auto db = sqlite::openReadOnly(path);
        const std::string quoted = sqlite::quoteIdentifier(table);
        // The table's columns and its integer key (the rowid when it has none of its own).
        std::vector<std::string> names;
        std::string key;
        {
            auto info = sqlite::prepare(db.get(), "PRAGMA table_info(" + quoted + ")", "read the columns of " + table);
            while (sqlite3_step(info.get()) == SQLITE_ROW) {
                names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
                const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2));
                // Field 5 of table_info is the column's place in the primary key, counted from 1,
                // and 0 outside it. An INTEGER PRIMARY KEY column is the rowid under another name.
                if (sqlite3_column_int(info.get(), 5) == 1 && type && sameName(type, "INTEGER")) key = names.back();
            }
        }
        // table_info gives no rows, rather than an error, for a table that does not exist.
        if (names.empty()) return nullptr;
        const std::string keyColumn = key.empty() ? std::string("rowid") : sqlite::quoteIdentifier(key);
        std::vector<Field> columns;
        std::string select;
        for (const Field& f : fields.all()) {
            if (f.type == FieldType::Geometry) continue;
            auto column = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return sameName(n, f.name); });
            if (column == names.end()) return nullptr;
            columns.push_back(f);
            // Uses the database's own spelling of the name, and grows in step with `columns` so
            // that positions agree.
            select += (select.empty() ? "" : ", ") + sqlite::quoteIdentifier(*column);
        }
        // A table with geometry fields only still needs something to select; readRow ignores this
        // column.
        if (select.empty()) select = keyColumn;
        return std::make_unique<SqliteKeyedRows>(path, std::move(db), quoted, keyColumn, std::move(columns), select);
    } catch (const HostError&) {
        return nullptr;  // no table the database names as the map does
    }
}

}  // namespace durv::platform::geopackage
