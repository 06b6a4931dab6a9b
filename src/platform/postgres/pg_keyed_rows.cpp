// Database rows by identifier.
#include "platform/postgres/pg_keyed_rows.h"


#include "platform/postgres/pg_errors.h"
#include "platform/postgres/pg_handles.h"
#include "platform/postgres/pg_session.h"
#include "platform/postgres/pg_values.h"

namespace durv::platform::postgres {

namespace {

// Reads a table on demand by its identifier, over connections opened read-only. openKeyedRows
// pairs each shown field with its SQL expression and builds a PgKeyedRows, which composes one
// SELECT and reuses it for pages and single rows. keys() starts a PgKeyStream on a connection of
// its own, where a cursor stays open while the owner goes on reading rows by key. Statements go
// through run, which throws on failure; the attribute filter is sent separately, so that a mistake
// in it is reported as a bad argument.
ResultPtr run(PGconn* conn, const std::string& sql, const std::vector<std::string>& params, const std::string& what) {
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    ResultPtr result(PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                  nullptr, 0));
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) throwStatementError(conn, result.get(), what);
    return result;
}

// Text that does not read as a whole number gives -1 rather than an exception.
std::int64_t keyOf(PGresult* result, int row, int column) {
    return wholeFrom<std::int64_t>(std::string_view(PQgetvalue(result, row, column),
                                                    static_cast<std::size_t>(PQgetlength(result, row, column))))
        .value_or(-1);
}

// The keys of one order: a cursor in a read-only transaction, fetched as asked.
class PgKeyStream final : public IKeyStream {
public:
    // The order matters: a cursor declared without WITH HOLD exists only inside a transaction, so
    // BEGIN comes first. Nothing commits it; closing the connection ends both the transaction and
    // the cursor.
    PgKeyStream(const Target& target, const std::string& query)
        : conn_(openReadOnlyConnection(target)), what_("read the keys of a table in " + target.display) {
        cancel_.reset(PQgetCancel(conn_.get()));
        run(conn_.get(), "BEGIN", {}, what_);
        run(conn_.get(), "DECLARE durv_keys NO SCROLL CURSOR FOR " + query, {}, what_);
    }
    ~PgKeyStream() override = default;

    // Appends to `into` without clearing it, and returns false once no key came. With 250 keys
    // fetched by 100 the calls add 100, 100 and 50; the short page sets done_, so the fourth call
    // returns false without asking the server. With exactly 200 keys it takes a third, empty fetch
    // to find the end.
    bool next(std::vector<std::int64_t>& into, std::size_t most) override {
        if (done_) return false;
        ResultPtr page = run(conn_.get(), "FETCH FORWARD " + std::to_string(most) + " FROM durv_keys", {}, what_);
        const int rows = PQntuples(page.get());
        for (int i = 0; i < rows; ++i) into.push_back(keyOf(page.get(), i, 0));
        if (static_cast<std::size_t>(rows) < most) done_ = true;
        return rows > 0;
    }

    // May be called while another thread waits in next(): PQcancel works from the PGcancel object
    // and does not touch the PGconn. The cancelled FETCH fails, so next() throws from run; a
    // request that arrives after the statement has ended has no effect.
    void interrupt() noexcept override {
        char error[256];
        if (cancel_) PQcancel(cancel_.get(), error, sizeof error);
    }

private:
    struct CancelFreer {
        void operator()(PGcancel* c) const noexcept { PQfreeCancel(c); }
    };
    ConnectionPtr conn_;
    std::unique_ptr<PGcancel, CancelFreer> cancel_;
    std::string what_;
    bool done_ = false;
};

class PgKeyedRows final : public IKeyedRows {
public:
    // what_ is built from the member qualified_, since the parameter has been moved from by then;
    // qualified_ must stay declared before what_.
    PgKeyedRows(const Target& target, std::string qualified, std::vector<Field> columns,
                std::vector<std::string> expressions, std::string key)
        : target_(target),
          conn_(openReadOnlyConnection(target)),
          qualified_(std::move(qualified)),
          columns_(std::move(columns)),
          expressions_(std::move(expressions)),
          key_(std::move(key)),
          what_("read the rows of " + qualified_ + " in " + target.display) {
        // Expressions t."a" and t."b" give SELECT t."a"::text, t."b"::text, in the order of
        // columns_, which rowOf relies on to match values to fields.
        for (const auto& e : expressions_) select_ += (select_.empty() ? "SELECT " : ", ") + e + "::text";
        // Without shown columns the key keeps the statement valid; rowOf then returns empty rows,
        // because it goes by columns_.
        if (select_.empty()) select_ = "SELECT " + key_ + "::text";
        select_ += " FROM " + qualified_ + " t";
    }

    const std::vector<Field>& columns() const override { return columns_; }

    std::unique_ptr<IKeyStream> keys(int column, bool descending) override {
        return std::make_unique<PgKeyStream>(target_, "SELECT " + key_ + " FROM " + qualified_ + " t ORDER BY " +
                                                          keyOrderSql(columns_, expressions_, key_, column, descending));
    }

    // The first key is included and gaps are skipped: with keys 1, 2, 5 and 9, rowsFrom(3, 2)
    // returns rows 5 and 9. Seeking by key instead of by offset keeps a page in place when earlier
    // rows come or go. Past the last key the result is empty.
    std::vector<std::vector<Value>> rowsFrom(std::int64_t key, std::size_t count) override {
        ResultPtr page = run(conn_.get(),
                             select_ + " WHERE " + key_ + " >= $1::bigint ORDER BY " + key_ + " LIMIT " + std::to_string(count),
                             {std::to_string(key)}, what_);
        std::vector<std::vector<Value>> rows;
        for (int i = 0; i < PQntuples(page.get()); ++i) rows.push_back(rowOf(page.get(), i));
        return rows;
    }

    std::optional<std::vector<Value>> row(std::int64_t key) override {
        ResultPtr found = run(conn_.get(), select_ + " WHERE " + key_ + " = $1::bigint", {std::to_string(key)}, what_);
        if (PQntuples(found.get()) == 0) return std::nullopt;
        return rowOf(found.get(), 0);
    }

    std::vector<std::int64_t> keysWhere(const std::string& filter) override {
        // The user's filter as one expression of one statement (the server takes no second one
        // in a statement with parameters' protocol) on a connection whose transactions are
        // read-only.
        const std::string text = "SELECT " + key_ + " FROM " + qualified_ + " t WHERE (" + filter + ")";
        ResultPtr result(PQexecParams(conn_.get(), text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
        // Not sent through run, because a failure here is normally the filter's: it becomes
        // InvalidArgument with the server's own words. Only a broken connection is reported as a
        // failed statement.
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
            std::string why = PQresultErrorMessage(result.get());
            while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
            if (PQstatus(conn_.get()) == CONNECTION_BAD) throwStatementError(conn_.get(), result.get(), what_);
            throw HostError(err::InvalidArgument, "The filter \"" + filter + "\" is refused: " + why);
        }
        // The statement has no ORDER BY, so the keys come in whatever order the server finds them.
        std::vector<std::int64_t> keys;
        for (int i = 0; i < PQntuples(result.get()); ++i) keys.push_back(keyOf(result.get(), i, 0));
        return keys;
    }

private:
    std::vector<Value> rowOf(PGresult* result, int row) const {
        std::vector<Value> values(columns_.size());
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const int column = static_cast<int>(c);
            // A database null leaves the default-constructed Value in place.
            if (!PQgetisnull(result, row, column))
                values[c] = valueFrom(columns_[c], std::string_view(PQgetvalue(result, row, column),
                                                                    static_cast<std::size_t>(PQgetlength(result, row, column))));
        }
        return values;
    }

    // Kept because each call of keys() opens another connection to it.
    Target target_;
    ConnectionPtr conn_;
    std::string qualified_;
    std::vector<Field> columns_;
    std::vector<std::string> expressions_;  // each column's, "t."name"""
    std::string select_;                    // "SELECT t."a"::text, ... FROM schema.table t"
    std::string key_;     // "t."OBJECTID""
    std::string what_;
};

}  // namespace

// Returns null when the table has no identifier field, so callers must check before use.
std::unique_ptr<IKeyedRows> openKeyedRows(const Target& target, const std::string& qualified, const Fields& fields,
                                          const std::vector<std::string>& columns, int oidIndex) {
    if (oidIndex < 0) return nullptr;
    std::vector<Field> shown;
    std::vector<std::string> expressions;
    for (int i = 0; i < fields.fieldCount(); ++i) {
        // Geometry is left out of both lists together, so they stay parallel. Positions then
        // differ from the table's: with OBJECTID, Shape, Name the shown columns are 0 OBJECTID and
        // 1 Name, while oidIndex still counts in the full list.
        if (fields.field(i).type == FieldType::Geometry) continue;
        shown.push_back(fields.field(i));
        expressions.push_back("t." + columns[static_cast<std::size_t>(i)]);
    }
    return std::make_unique<PgKeyedRows>(target, qualified, std::move(shown), std::move(expressions),
                                         "t." + columns[static_cast<std::size_t>(oidIndex)]);
}

}  // namespace durv::platform::postgres
