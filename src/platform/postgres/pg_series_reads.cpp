// Series readings from a database table.
#include "platform/postgres/pg_series_reads.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <thread>

#include "platform/postgres/pg_errors.h"
#include "platform/postgres/pg_values.h"

namespace durv::platform::postgres {

namespace {

constexpr int kPageRows = 100000;                // rows of three columns a query fetches
// Divides the span of identifiers, not a count of rows, so gaps left by deleted rows count too.
constexpr std::int64_t kRowsPerPart = 200'000;   // identifiers a part is worth a thread for
constexpr unsigned kMostParts = 4;

std::string_view cell(PGresult* r, int row, int c) {
    return {PQgetvalue(r, row, c), static_cast<std::size_t>(PQgetlength(r, row, c))};
}

// The readings of a page's rows (feature ID, date, value, then the identifier if any) into
// `batch`; the last identifier seen.
std::int64_t readPage(PGresult* page, const Field& id, const Field& date, const Field& value, bool keyed,
                      std::int64_t lastOid, std::vector<SeriesReading>& batch) {
    const int rows = PQntuples(page);
    batch.clear();
    batch.reserve(static_cast<std::size_t>(rows));
    // One reading is reused for the page: readingWhen writes its day and second, and a row is
    // pushed only after the identifier, value and date are all set from that row.
    SeriesReading r;
    for (int i = 0; i < rows; ++i) {
        // Taken before the skips below, so that rows giving no reading still move the paging on; a
        // full page of such rows would otherwise be fetched again without end.
        if (keyed) lastOid = wholeFrom<std::int64_t>(cell(page, i, 3)).value_or(lastOid);
        if (PQgetisnull(page, i, 0) || PQgetisnull(page, i, 1) || PQgetisnull(page, i, 2)) continue;
        const auto featureId = readingId(valueFrom(id, cell(page, i, 0)));
        const auto number = readingNumber(valueFrom(value, cell(page, i, 2)));
        if (!featureId || !number || !readingWhen(valueFrom(date, cell(page, i, 1)), r.day, r.second)) continue;
        r.featureId = *featureId;
        r.value = *number;
        batch.push_back(r);
    }
    return lastOid;
}

ResultPtr fetch(PGconn* conn, const std::string& sql, const std::vector<std::string>& params, const std::string& what) {
    // The pointers borrow the strings of `params`, which outlive the call.
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    ResultPtr result(PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                  nullptr, 0));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) throwStatementError(conn, result.get(), what);
    return result;
}

}  // namespace

void readDatabaseSeries(Session& session, const std::string& qualified, const Fields& fields,
                        const std::vector<std::string>& columns, int oidIndex, const SeriesReadFields& read,
                        ISeriesReadingSink& sink) {
    const Field& id = fields.field(read.featureId);
    const Field& date = fields.field(read.date);
    const Field& value = fields.field(read.value);
    // Each query built from these names must give the table the alias t.
    const auto column = [&](int index) { return "t." + columns[static_cast<std::size_t>(index)]; };
    const std::string what = "read the table " + qualified + " in " + session.target().display;
    std::string select = "SELECT " + column(read.featureId) + "::text, " + column(read.date) + "::text, " +
                         column(read.value) + "::text";
    const std::string typeCondition = read.type >= 0 ? column(read.type) + " = " + std::to_string(read.typeId) : "";
    std::vector<SeriesReading> batch;
    // Without an identifier there is nothing to page by: the whole table comes as one result, and
    // as one part.
    if (oidIndex < 0) {
        sink.beginParts(1);
        ResultPtr all = session.query(select + " FROM " + qualified + " t" +
                                          (typeCondition.empty() ? "" : " WHERE " + typeCondition),
                                      {}, what);
        readPage(all.get(), id, date, value, false, 0, batch);
        if (!batch.empty()) sink.take(0, batch);
        return;
    }

    // Parts of about equal identifier ranges; each pages through its range in identifier order.
    const std::string key = column(oidIndex);
    // The range is that of the whole table, whatever the type. Outside a section, query() also
    // commits the pending rows first, which the readers' own connections could not see otherwise.
    ResultPtr range = session.query("SELECT min(" + key + "), max(" + key + ") FROM " + qualified + " t", {}, what);
    const auto first = wholeFrom<std::int64_t>(cell(range.get(), 0, 0));
    const auto last = wholeFrom<std::int64_t>(cell(range.get(), 0, 1));
    // An empty table gives NULL for both; the sink is still told of one part, which gets no
    // readings.
    if (!first || !last) {
        sink.beginParts(1);
        return;  // no rows
    }
    // hardware_concurrency may return 0 when it cannot tell, hence the lower bound of 1.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostParts);
    const auto parts = static_cast<unsigned>(std::clamp<std::int64_t>((*last - *first + 1) / kRowsPerPart, 1, threads));
    // The order is what makes paging work: the last identifier of a page is the lower bound of the
    // next, so no row is skipped or read twice.
    const std::string paged = select + ", " + key + " FROM " + qualified + " t WHERE " +
                              (typeCondition.empty() ? "" : typeCondition + " AND ") + key + " > $1::bigint AND " + key +
                              " <= $2::bigint ORDER BY " + key + " LIMIT " + std::to_string(kPageRows);
    // Rounded up so that the parts cover the range. Identifiers 1 to 500000 make 2 parts (given
    // two threads) with a step of 250000: the first reads above 0 up to 250000, the second above
    // 250000 up to 500000.
    const std::int64_t step = (*last - *first) / parts + 1;
    sink.beginParts(parts);
    const auto readPart = [&](PGconn* conn, unsigned p, std::vector<SeriesReading>& own) {
        // One below the part's first identifier, because the query asks for those greater than it.
        std::int64_t after = *first + step * p - 1;
        // The last part stops at the highest identifier found, since the rounded step can reach
        // past it.
        const std::int64_t end = p + 1 == parts ? *last : *first + step * (p + 1) - 1;
        for (;;) {
            ResultPtr page = fetch(conn, paged, {std::to_string(after), std::to_string(end)}, what);
            after = readPage(page.get(), id, date, value, true, after, own);
            // Parts run on threads of their own, so the sink can be called for different parts at
            // once; within one part the batches come in identifier order.
            if (!own.empty()) sink.take(p, own);
            // Counts the rows fetched, not the readings kept: a short page ends the range, while
            // an exactly full one costs another query.
            if (PQntuples(page.get()) < kPageRows) return;
        }
    };
    if (parts == 1) {
        // One part: on a connection of its own too, so that nothing waits for the session.
        auto conn = openReadOnlyConnection(session.target());
        readPart(conn.get(), 0, batch);
        return;
    }
    // One slot for each part, made before the threads start, so that each writes its own without a
    // lock.
    std::vector<std::exception_ptr> failures(parts);
    {
        std::vector<std::jthread> readers;
        for (unsigned p = 0; p < parts; ++p)
            readers.emplace_back([&, p] {
                // An exception leaving a thread's function would end the process, so it is kept
                // for the caller.
                try {
                    auto conn = openReadOnlyConnection(session.target());
                    std::vector<SeriesReading> own;
                    readPart(conn.get(), p, own);
                } catch (...) {
                    failures[p] = std::current_exception();
                }
            });
    }  // every reader joined
    // The failure of the lowest part is thrown and others are dropped; the sink may by then have
    // taken batches.
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace durv::platform::postgres
