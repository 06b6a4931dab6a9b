// A table of a PostgreSQL schema seen as a geodatabase table: its columns as fields (an
// integer primary key of one column is the object identifier), cursors over all rows in the
// order of that identifier, and stored rows sent with COPY in the session's transaction,
// committed on flush. A table with rules of its own (checks, foreign keys, unique indexes,
// triggers, NOT NULL columns, views) takes each row with an INSERT at its store instead, so a
// row it refuses is reported there and the rows before it stay. A table partitioned by year
// gets the partition of each year as its first row comes.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gis/host.h"
#include "platform/postgres/pg_session.h"

namespace durv::platform::postgres {

class Table final : public ITable, public std::enable_shared_from_this<Table> {
public:
    // Throws HostError (GdbTableNotFound) when the schema has no table of exactly that name.
    static std::shared_ptr<Table> open(std::shared_ptr<Session> session, const std::string& name);

    Table(std::shared_ptr<Session> session, std::string name, std::string relationId, Fields fields,
          std::vector<std::string> columns, std::vector<bool> writable, int oidIndex, bool hasRules,
          int partitionColumn = -1);
    ~Table() override;

    std::string name() const override { return name_; }
    std::string workspacePathName() const override { return session_->target().display; }
    Fields fields() const override { return fields_; }
    std::unique_ptr<ICursor> search() override;
    std::int64_t rowCount() override;
    std::unique_ptr<IRow> createRow() override;
    // A new row adds a new row at each of its stores already: it is its own insert cursor.
    std::unique_ptr<IRow> createRowBuffer() override { return createRow(); }
    // Values straight into their columns' COPY text; for a table with rules of its own, the
    // row of createRowBuffer() (one INSERT a row).
    std::unique_ptr<IRowWriter> createRowWriter() override;
    void flush() override;
    std::optional<std::string> unreachable() override { return session_->unreachable(); }
    // The series look-ups and gage sections of update runs (see pg_series.h).
    std::unique_ptr<ISeriesStore> seriesStore(const SeriesFields& series) override;
    // The three columns alone, in parts read at once on connections of their own
    // (pg_series_reads.h); the pending rows are committed first.
    bool readSeries(const SeriesReadFields& fields, ISeriesReadingSink& sink) override;
    // Keys and pages on read-only connections of their own (pg_keyed_rows.h), after the
    // pending rows are committed; nullptr for a table without an identifier.
    std::unique_ptr<IKeyedRows> keyedRows() override;

    // For the rows of this table: a new row's values (those set) into the pending rows, or an
    // existing row's values written at once.
    void insert(const std::vector<Value>& values, const std::vector<bool>& set);
    void update(std::int64_t oid, const std::vector<Value>& values, const std::vector<bool>& set);
    // One new row as its line of COPY text (the columns of `set` in field order, line end
    // included) into the pending rows.
    void copyLine(const std::vector<bool>& set, std::string_view line);
    // A table partitioned by year of an instant (as DURV makes continuous tables) gets the
    // partition of a year when its first reading comes: admitYear() makes "<table>_<year>"
    // (same columns, the parent's indexes) and attaches it, in the open transaction, unless
    // it is there already. -1: the table is not partitioned so, or has a default partition
    // (the earlier layout of fixed years), and takes its rows as it is.
    int partitionColumn() const { return partitionColumn_; }
    void admitYear(int year);
    // The partition key of a table whose primary key is it and an identity column: every row
    // needs a value there, and a row without one is refused at its store (HostError, the
    // rows before it stay) rather than by the server in the middle of a COPY. -1: none.
    int requiredColumn() const { return requiredColumn_; }
    [[noreturn]] void refuseMissing(int column) const;
    const Fields& fieldList() const { return fields_; }
    int oidIndex() const { return oidIndex_; }
    // Whether the field takes values: not the identifier, nor a column the database computes.
    bool writable(int index) const { return writable_[static_cast<std::size_t>(index)]; }
    bool hasRules() const { return hasRules_; }

private:
    std::string what(const std::string& action) const;
    std::string selectText() const;
    // Makes lastCopy_ and lastInsert_ the statements for the columns of `set`.
    void prepareStatements(const std::vector<bool>& set);

    std::shared_ptr<Session> session_;
    std::string name_;
    std::string relationId_;  // the table's oid in the server's catalog, as text
    std::string qualified_;   // "schema"."table"
    Fields fields_;
    std::vector<std::string> columns_;  // quoted column names in field order
    std::vector<bool> writable_;
    int oidIndex_;
    bool hasRules_;
    int partitionColumn_;
    int requiredColumn_ = -1;
    std::set<int> partitionYears_;  // the years known to have their partition
    std::uint64_t yearsRollbacks_ = 0;  // the session's rollbacks() when they were known
    // The COPY statement and INSERT of the last column set written: rows set the same fields.
    std::vector<bool> lastSet_;
    std::string lastCopy_, lastInsert_;
    std::string writeWhat_;  // what the rows' failures say, made once rather than for each row
};

// The SQL name "schema"."name", each part quoted.
std::string qualifiedName(const std::string& schema, const std::string& name);
std::string quoteIdentifier(const std::string& name);

}  // namespace durv::platform::postgres
