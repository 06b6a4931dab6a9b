// What an update run asks of a time series table besides rows: one gage's series (its
// feature ID and type ID) looked up through an index, the rows of given days removed, and one
// gage's writing made all or nothing. A table that cannot do this has no series store.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gis/value.h"

namespace durv {

// The positions of the series' fields in the table's field list; `code` is -1 when the table
// keeps no codes.
struct SeriesFields {
    int featureId = -1;
    int type = -1;
    int date = -1;
    int code = -1;
};

// The one rule for provisional days: a day is provisional when its code begins with "P"
// ("P", "P:e"). The stores that find such days in their database ask it with
// provisionalCodeCondition; the others with isProvisionalCode (or its Text form).
bool isProvisionalCode(const Value& code);
bool isProvisionalCodeText(std::string_view code);
// The rule as an SQL condition on the code column `column` (an SQL expression; quoted as the
// store quotes it), in the SQL that SQLite and PostgreSQL both take; NULL for a NULL code.
std::string provisionalCodeCondition(const std::string& column);

class ISeriesStore {
public:
    virtual ~ISeriesStore() = default;

    // Makes sure the table has an index that leads with (feature ID, type, date), made so that
    // other programs keep it; true when it was added now.
    virtual bool ensureSeriesIndex() = 0;
    // The last day stored for the series, and the first stored day with a provisional code
    // (never one without a code field); nothing when there is none.
    virtual std::optional<Date> lastDay(std::int32_t featureId, std::int32_t typeId) = 0;
    virtual std::optional<Date> firstProvisionalDay(std::int32_t featureId, std::int32_t typeId) = 0;
    // The days stored for the series from `first` on, each with whether it is provisional.
    virtual std::map<Date, bool> daysFrom(std::int32_t featureId, std::int32_t typeId, const Date& first) = 0;
    // Removes the series' rows of these days; gives the number of rows removed.
    virtual std::int64_t removeDays(std::int32_t featureId, std::int32_t typeId, const std::vector<Date>& days) = 0;

    // The same for a table of instants (a date field with a time of day), each instant in
    // seconds since 1970-01-01T00:00:00Z. By default a store has none: HostError.
    virtual std::optional<std::int64_t> lastInstant(std::int32_t featureId, std::int32_t typeId);
    virtual std::optional<std::int64_t> firstProvisionalInstant(std::int32_t featureId, std::int32_t typeId);
    virtual std::map<std::int64_t, bool> instantsFrom(std::int32_t featureId, std::int32_t typeId, std::int64_t first);
    virtual std::int64_t removeInstants(std::int32_t featureId, std::int32_t typeId,
                                        const std::vector<std::int64_t>& instants);

    // One gage's removals and stored rows as a whole: after beginGage nothing is committed
    // until keepGage; undoGage takes all of it back. Throw HostError.
    virtual void beginGage() = 0;
    virtual void keepGage() = 0;
    virtual void undoGage() noexcept = 0;
};

}  // namespace durv
