// A table's rows read on demand by an integer key, for a view of millions of rows that opens at
// once and holds only their keys: the keys in an order, streamed on a connection of their own
// (for a thread of the viewer's; stopped from any thread), and the values of a page of rows by
// key. A table that can (a GeoPackage's) gives them (ITable::keyedRows); the others are read
// whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gis/host.h"

namespace durv {

class IKeyStream {
public:
    virtual ~IKeyStream() = default;
    // Appends up to `most` more keys; false when there were none left. Throws HostError,
    // also when interrupted.
    virtual bool next(std::vector<std::int64_t>& into, std::size_t most) = 0;
    // From any thread: makes a running next() end soon.
    virtual void interrupt() noexcept = 0;
};

class IKeyedRows {
public:
    virtual ~IKeyedRows() = default;
    // The fields of the rows' values, in the table's order, geometry left out.
    virtual const std::vector<Field>& columns() const = 0;
    // The keys in the order of a column (an index into columns(); ties in key order), or in
    // key order (-1). Throws HostError.
    virtual std::unique_ptr<IKeyStream> keys(int column, bool descending) = 0;
    // The values of up to `count` rows from the key on, in key order. Throws HostError.
    virtual std::vector<std::vector<Value>> rowsFrom(std::int64_t key, std::size_t count) = 0;
    // The values of the row of a key; nothing when there is none. Throws HostError.
    virtual std::optional<std::vector<Value>> row(std::int64_t key) = 0;
    // The keys of the rows an attribute filter (an SQL expression over the fields) takes.
    // Throws HostError (InvalidArgument) when the filter is refused.
    virtual std::vector<std::int64_t> keysWhere(const std::string& filter) = 0;
};

// The ORDER BY list of a key stream's order, in the SQL that SQLite and PostgreSQL both take:
// by the key (column -1, or a column that is the object identifier) or by the column's
// expression `columnSql[column]`, then by the key; descending or not.
std::string keyOrderSql(const std::vector<Field>& columns, const std::vector<std::string>& columnSql,
                        const std::string& keySql, int column, bool descending);

}  // namespace durv
