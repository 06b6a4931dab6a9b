// What update runs ask of a time series table in a database besides rows: one gage's series
// (feature ID and type ID) looked up through the series index, days removed, and one gage's
// writing as one transaction (a section of the session). Two runs updating the same series
// take turns: the section takes a transaction advisory lock on the series before it reads
// what is stored, so the second sees the first's rows and never stores a day twice. A
// transaction holds one such lock at most, so writers never wait on each other in a circle.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gis/series_store.h"
#include "gis/value.h"
#include "platform/postgres/pg_session.h"

namespace durv::platform::postgres {

class Series final : public ISeriesStore {
public:
    // The table and the names of its feature ID, type, date and (empty: none) code fields.
    Series(std::shared_ptr<Session> session, std::string table, std::string featureId, std::string type,
           std::string date, std::string code);
    ~Series() override;  // a section still open is undone

    // Makes sure an index leads with (feature ID, type, date); true when it was added now.
    bool ensureSeriesIndex() override;
    std::optional<Date> lastDay(std::int32_t featureId, std::int32_t typeId) override;
    // The first stored day whose code begins with "P"; none without a code field.
    std::optional<Date> firstProvisionalDay(std::int32_t featureId, std::int32_t typeId) override;
    // The days stored from `first` on, each with whether it is provisional (a day stored
    // twice only when all its rows are). In a section, the series' lock is taken first.
    std::map<Date, bool> daysFrom(std::int32_t featureId, std::int32_t typeId, const Date& first) override;
    // Removes the series' rows of these days (in the section, when one is open); the count.
    std::int64_t removeDays(std::int32_t featureId, std::int32_t typeId, const std::vector<Date>& days) override;

    // The same by instant, for a table of instants (timestamptz).
    std::optional<std::int64_t> lastInstant(std::int32_t featureId, std::int32_t typeId) override;
    std::optional<std::int64_t> firstProvisionalInstant(std::int32_t featureId, std::int32_t typeId) override;
    std::map<std::int64_t, bool> instantsFrom(std::int32_t featureId, std::int32_t typeId, std::int64_t first) override;
    std::int64_t removeInstants(std::int32_t featureId, std::int32_t typeId,
                                const std::vector<std::int64_t>& instants) override;

    void beginGage() override;
    void keepGage() override;
    void undoGage() noexcept override;

private:
    std::string seriesWhere() const;
    void lockSeries(std::int32_t featureId, std::int32_t typeId);
    std::optional<Date> oneDay(const std::string& select, std::int32_t featureId, std::int32_t typeId,
                               const std::string& what);
    ResultPtr run(const std::string& sql, const Params& params, const std::string& what);
    std::optional<std::int64_t> oneInstant(const std::string& select, std::int32_t featureId, std::int32_t typeId,
                                           const std::string& what);

    std::shared_ptr<Session> session_;
    std::string table_, qualified_;
    std::string featureId_, type_, date_, code_;  // quoted column names; code_ empty: none
    bool inGage_ = false;
};

}  // namespace durv::platform::postgres
