// The order of a key stream as SQL.
#include "gis/keyed_rows.h"

namespace durv {

// Builds the ORDER BY list so that the key settles the order of rows whose column values are
// equal.
std::string keyOrderSql(const std::vector<Field>& columns, const std::vector<std::string>& columnSql,
                        const std::string& keySql, int column, bool descending) {
    const char* direction = descending ? " DESC" : " ASC";
    if (column < 0 || column >= static_cast<int>(columns.size())) return keySql;
    const auto at = static_cast<std::size_t>(column);
    if (columns[at].type == FieldType::OID) return keySql + direction;
    // The direction applies to the column alone; ties keep ascending keys even when it descends.
    return columnSql.at(at) + direction + ", " + keySql;
}

}  // namespace durv
