// The series look-ups, removals and gage sections of a database table.
#include "platform/postgres/pg_series.h"

#include <charconv>

#include "gis/value_parse.h"
#include "platform/postgres/pg_table.h"

namespace durv::platform::postgres {

namespace {

// Finds, reads and removes the stored days or instants of one series, a feature and type pair, and
// brackets a gage's writes in a section of the shared session. Queries are built on seriesWhere
// and sent by run, which picks the open section or a statement of its own according to inGage_.
// Between beginGage and keepGage or undoGage, daysFrom and instantsFrom first take a lock on the
// series, so what they report can be compared with new data and passed to the remove methods
// before another run that takes the same lock gets in. Destroying the object with a section open
// undoes it.
std::optional<Date> dateOf(const PGresult* result, int row, int column) {
    if (PQgetisnull(result, row, column)) return std::nullopt;
    return parseIsoDate(PQgetvalue(result, row, column));
}

}  // namespace

// qualified_ is computed from session_ and table_, so both must be declared before it. An empty
// code means that the table has no code column; code_ then stays empty instead of becoming a
// quoted empty name, and the other methods test for that.
Series::Series(std::shared_ptr<Session> session, std::string table, std::string featureId, std::string type,
               std::string date, std::string code)
    : session_(std::move(session)),
      table_(std::move(table)),
      qualified_(qualifiedName(session_->target().schema, table_)),
      featureId_(quoteIdentifier(featureId)),
      type_(quoteIdentifier(type)),
      date_(quoteIdentifier(date)),
      code_(code.empty() ? std::string() : quoteIdentifier(code)) {}

// Reached with inGage_ set when an exception leaves a gage half written: its rows are rolled back
// rather than kept in part.
Series::~Series() {
    if (inGage_) undoGage();
}

// Begins at FROM so that it follows both a SELECT list and DELETE. It takes $1 and $2, so a
// caller's further parameters start at $3.
std::string Series::seriesWhere() const {
    return " FROM " + qualified_ + " WHERE " + featureId_ + " = $1 AND " + type_ + " = $2";
}

// In a section, statements see (and wait on) what the section holds; outside one, each is on its own.
ResultPtr Series::run(const std::string& sql, const Params& params, const std::string& what) {
    return inGage_ ? session_->inTransaction(sql, params, what) : session_->query(sql, params, what);
}

// Returns true only when it created the index. An index on feature, type, date and code serves as
// well, while one that starts with the date does not, since the order of the names is compared
// too. indkey counts from 0, hence [0:2] for the first three.
bool Series::ensureSeriesIndex() {
    const std::string what = "index the table " + table_ + " in " + session_->target().display;
    // Any index whose first three keys are the series' columns serves.
    ResultPtr found = session_->query(
        "SELECT 1 FROM pg_index i WHERE i.indrelid = to_regclass($1) AND i.indnatts >= 3 AND "
        "(SELECT array_agg(a.attname::text ORDER BY k.n) FROM unnest(i.indkey[0:2]) WITH ORDINALITY k(attnum, n) "
        " JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum) = ARRAY[$2, $3, $4]",
        {qualified_, featureId_.substr(1, featureId_.size() - 2), type_.substr(1, type_.size() - 2),
         date_.substr(1, date_.size() - 2)},
        what);
    if (PQntuples(found.get()) > 0) return false;
    session_->transaction({{"CREATE INDEX ON " + qualified_ + " (" + featureId_ + ", " + type_ + ", " + date_ + ")", {}}},
                          what);
    return true;
}

// The select must be an aggregate without GROUP BY: that returns one row even for an empty series,
// with a null that dateOf turns into no date, so row 0 is read without counting rows.
std::optional<Date> Series::oneDay(const std::string& select, std::int32_t featureId, std::int32_t typeId,
                                   const std::string& what) {
    ResultPtr result = run(select, {std::to_string(featureId), std::to_string(typeId)}, what);
    return dateOf(result.get(), 0, 0);
}

std::optional<Date> Series::lastDay(std::int32_t featureId, std::int32_t typeId) {
    return oneDay("SELECT to_char(max(" + date_ + "), 'YYYY-MM-DD')" + seriesWhere(), featureId, typeId,
                  "find the last day stored in " + table_);
}

std::optional<Date> Series::firstProvisionalDay(std::int32_t featureId, std::int32_t typeId) {
    // Without a code column no row can be told to be provisional, so there is no such day.
    if (code_.empty()) return std::nullopt;
    return oneDay("SELECT to_char(min(" + date_ + "), 'YYYY-MM-DD')" + seriesWhere() + " AND " +
                      provisionalCodeCondition(code_),
                  featureId, typeId, "find the provisional days stored in " + table_);
}

// Instants as whole seconds since the epoch, which is what the readings hold.
std::optional<std::int64_t> Series::oneInstant(const std::string& select, std::int32_t featureId, std::int32_t typeId,
                                               const std::string& what) {
    ResultPtr result = run(select, {std::to_string(featureId), std::to_string(typeId)}, what);
    if (PQntuples(result.get()) == 0 || PQgetisnull(result.get(), 0, 0)) return std::nullopt;
    std::int64_t seconds = 0;
    const std::string_view text = PQgetvalue(result.get(), 0, 0);
    std::from_chars(text.data(), text.data() + text.size(), seconds);
    return seconds;
}

std::optional<std::int64_t> Series::lastInstant(std::int32_t featureId, std::int32_t typeId) {
    return oneInstant("SELECT extract(epoch FROM max(" + date_ + "))::bigint" + seriesWhere(), featureId, typeId,
                      "find the last instant stored in " + table_);
}

std::optional<std::int64_t> Series::firstProvisionalInstant(std::int32_t featureId, std::int32_t typeId) {
    if (code_.empty()) return std::nullopt;
    return oneInstant("SELECT extract(epoch FROM min(" + date_ + "))::bigint" + seriesWhere() + " AND left(" + code_ +
                          ", 1) = 'P'",
                      featureId, typeId, "find the provisional readings stored in " + table_);
}

// Maps each stored instant from `first` on, itself included, to whether it is provisional.
std::map<std::int64_t, bool> Series::instantsFrom(std::int32_t featureId, std::int32_t typeId, std::int64_t first) {
    // The lock comes before the read, so that the read starts only after another run holding it
    // has ended its transaction. Outside a section it would be pointless: a transaction-level lock
    // goes when its transaction does.
    if (inGage_) lockSeries(featureId, typeId);
    // Without a code column the literal NULL takes its place; the comparison then yields null,
    // which counts as not provisional below.
    const std::string code = code_.empty() ? "NULL" : code_;
    ResultPtr result = run("SELECT extract(epoch FROM " + date_ + ")::bigint, left(" + code + ", 1) = 'P'" + seriesWhere() +
                               " AND " + date_ + " >= to_timestamp($3::bigint)",
                           {std::to_string(featureId), std::to_string(typeId), std::to_string(first)},
                           "read the instants stored in " + table_);
    std::map<std::int64_t, bool> instants;
    for (int i = 0; i < PQntuples(result.get()); ++i) {
        std::int64_t seconds = 0;
        const std::string_view text = PQgetvalue(result.get(), i, 0);
        std::from_chars(text.data(), text.data() + text.size(), seconds);
        const bool provisional = !PQgetisnull(result.get(), i, 1) && PQgetvalue(result.get(), i, 1)[0] == 't';
        auto [it, added] = instants.emplace(seconds, provisional);
        // Several rows may share an instant. It counts as provisional only if all of them do: one
        // row with a P code and one without give false, whichever comes first.
        if (!added) it->second = it->second && provisional;
    }
    return instants;
}

// Returns the number of rows deleted, which can exceed the number of instants when some are stored
// more than once.
std::int64_t Series::removeInstants(std::int32_t featureId, std::int32_t typeId, const std::vector<std::int64_t>& instants) {
    if (instants.empty()) return 0;
    std::string list = "{";
    // Builds an array literal for a single parameter: 60 and 120 become {60,120}. The size is 1
    // while only the brace is there, so the first number gets no comma.
    for (const std::int64_t t : instants) list += (list.size() > 1 ? "," : "") + std::to_string(t);
    list += "}";
    ResultPtr result = run("DELETE" + seriesWhere() + " AND " + date_ + " = ANY (ARRAY(SELECT to_timestamp(t) FROM unnest($3::bigint[]) t))",
                           {std::to_string(featureId), std::to_string(typeId), list},
                           "remove the readings sent again from " + table_);
    std::int64_t removed = 0;
    // libpq gives the count of affected rows as text.
    const std::string_view count = PQcmdTuples(result.get());
    std::from_chars(count.data(), count.data() + count.size(), removed);
    return removed;
}

// Must run inside a section, since the lock is released when the transaction ends. The key is a
// hash of text such as "hydro"."DailyFlow"/12/3, so runs exclude each other only if they build the
// same text; two series whose hashes collide merely wait for each other.
void Series::lockSeries(std::int32_t featureId, std::int32_t typeId) {
    session_->inTransaction("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))",
                            {qualified_ + "/" + std::to_string(featureId) + "/" + std::to_string(typeId)},
                            "wait for another run writing the same gage to " + table_);
}

// The counterpart of instantsFrom for daily values, with the same lock and the same handling of a
// missing code column.
std::map<Date, bool> Series::daysFrom(std::int32_t featureId, std::int32_t typeId, const Date& first) {
    if (inGage_) lockSeries(featureId, typeId);
    const std::string code = code_.empty() ? "NULL" : code_;
    ResultPtr result = run("SELECT to_char(" + date_ + ", 'YYYY-MM-DD'), " + provisionalCodeCondition(code) + seriesWhere() +
                               " AND " + date_ + " >= $3::date",
                           {std::to_string(featureId), std::to_string(typeId), isoDateText(first)},
                           "read the days stored in " + table_);
    std::map<Date, bool> days;
    for (int i = 0; i < PQntuples(result.get()); ++i) {
        const auto day = dateOf(result.get(), i, 0);
        if (!day) continue;
        const bool provisional = !PQgetisnull(result.get(), i, 1) && PQgetvalue(result.get(), i, 1)[0] == 't';
        auto [it, added] = days.emplace(*day, provisional);
        // As with instants, one row that is not provisional makes the whole day not provisional.
        if (!added) it->second = it->second && provisional;
    }
    return days;
}

// An empty list returns before any statement is sent.
std::int64_t Series::removeDays(std::int32_t featureId, std::int32_t typeId, const std::vector<Date>& days) {
    if (days.empty()) return 0;
    std::string list = "{";
    for (const Date& d : days) list += (list.size() > 1 ? "," : "") + isoDateText(d);
    list += "}";
    ResultPtr result = run("DELETE" + seriesWhere() + " AND " + date_ + " = ANY ($3::date[])",
                           {std::to_string(featureId), std::to_string(typeId), list},
                           "remove the days sent again from " + table_);
    std::int64_t removed = 0;
    const std::string_view count = PQcmdTuples(result.get());
    std::from_chars(count.data(), count.data() + count.size(), removed);
    return removed;
}

void Series::beginGage() {
    session_->beginSection("begin writing a gage to " + table_);
    // Set only after the section has begun: if beginSection throws, the destructor has nothing to
    // undo.
    inGage_ = true;
}

void Series::keepGage() {
    // Cleared before the commit, so that if keepSection throws, the destructor does not go on to
    // undo the section.
    inGage_ = false;
    session_->keepSection("commit a gage's rows to " + table_);
}

// Must not throw, because the destructor calls it, possibly while another exception is being
// handled.
void Series::undoGage() noexcept {
    inGage_ = false;
    session_->undoSection();
}

}  // namespace durv::platform::postgres
