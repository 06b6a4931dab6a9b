// A time series table's values read fast for drawing them: three columns a row (feature ID,
// date or instant, value), typed, without a row object for each, of every row or of one series
// (one type ID). A table that can do better than its cursor (a GeoPackage's, a PostgreSQL
// database's) reads them itself, in parts on threads of its own (ITable::readSeries); the
// conversions here are the ones every reader applies, so that each way gives the same series.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "gis/value.h"

namespace durv {

// One row's reading: a day (second 0) or an instant (its day and second of the day, UTC).
struct SeriesReading {
    std::int32_t featureId = 0;
    int second = 0;
    Date day;
    double value = 0;
};

// The positions of the fields read in the table's field list.
struct SeriesReadFields {
    int featureId = -1, date = -1, value = -1;
    int type = -1;            // the type ID field; -1: the rows of every type
    std::int32_t typeId = 0;  // with `type`: the rows of this type ID only
};

class ISeriesReadingSink {
public:
    virtual ~ISeriesReadingSink() = default;
    // Before any reading: how many parts the readings come in (one at least).
    virtual void beginParts(std::size_t parts) = 0;
    // Readings of one part, in the table's order; the parts, by number, are in the table's
    // order too. Different parts may be given at the same time from different threads; one
    // part only from one thread at a time.
    virtual void take(std::size_t part, std::span<const SeriesReading> readings) = 0;
};

// A row's values as a reading takes them; nothing when one is Null or does not convert. A
// feature ID (or type ID): a whole number, a real that rounds into 32 bits, or the text of a
// whole number. A day: a date, an instant (its day and second) or the text of either. A value:
// a number.
std::optional<std::int32_t> readingId(const Value& v);
bool readingWhen(const Value& v, Date& day, int& second);
std::optional<double> readingNumber(const Value& v);

}  // namespace durv
