// A series of a database table as update runs use it: the last and first provisional days
// through the series index, days read and removed, a gage's section kept or undone whole,
// and two sections of one series taking turns, so the second sees what the first stored.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gis/host.h"
#include "platform/postgres/pg_series.h"
#include "platform/postgres/pg_table.h"
#include "platform/postgres/pg_workspace.h"
#include "support/pg_server.h"

namespace durv::test {
namespace {

using platform::postgres::parseTarget;
using platform::postgres::Series;
using platform::postgres::Session;
using platform::postgres::Table;
using platform::postgres::Target;

class PgSeriesTest : public ::testing::Test {
protected:
    PgSeriesTest() {
        static std::atomic<int> next{0};
        database = "series" + std::to_string(::getpid()) + "_" + std::to_string(next++);
        pgServer().createDatabase(database);
        target = parseTarget(pgServer().connection(database));
        sql("CREATE TABLE \"Flows\" (\"OBJECTID\" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, \"FeatureID\" integer, "
            "\"TSTypeID\" integer, \"TSDateTime\" date, \"TSValue\" double precision, \"TSCode\" text); "
            "INSERT INTO \"Flows\" (\"FeatureID\", \"TSTypeID\", \"TSDateTime\", \"TSValue\", \"TSCode\") VALUES "
            "(1, 1, '2001-01-01', 10, 'A'), (1, 1, '2001-01-02', 11, 'P'), (1, 1, '2001-01-03', 12, 'P:e'), "
            "(2, 1, '2001-01-05', 20, 'A')");
    }

    std::string sql(const std::string& statements) const { return pgServer().sql(database, statements); }

    std::unique_ptr<Series> series(std::shared_ptr<Session> session) const {
        return std::make_unique<Series>(std::move(session), "Flows", "FeatureID", "TSTypeID", "TSDateTime", "TSCode");
    }

    static void storeDay(ITable& table, int featureId, const std::string& day) {
        auto row = table.createRow();
        row->setValue(1, std::int32_t{featureId});
        row->setValue(2, std::int32_t{1});
        row->setValue(3, day);
        row->setValue(4, 1.0);
        row->setValue(5, std::string("P"));
        row->store();
    }

    std::string database;
    Target target;
};

TEST_F(PgSeriesTest, LooksUpTheSeriesThroughItsIndex) {
    auto s = series(Session::of(target));
    EXPECT_TRUE(s->ensureSeriesIndex());
    EXPECT_FALSE(s->ensureSeriesIndex());  // there now
    EXPECT_EQ(s->lastDay(1, 1), (Date{2001, 1, 3}));
    EXPECT_EQ(s->firstProvisionalDay(1, 1), (Date{2001, 1, 2}));
    EXPECT_EQ(s->lastDay(3, 1), std::nullopt);
    EXPECT_EQ(s->firstProvisionalDay(2, 1), std::nullopt);
    const auto days = s->daysFrom(1, 1, Date{2001, 1, 2});
    EXPECT_EQ(days, (std::map<Date, bool>{{Date{2001, 1, 2}, true}, {Date{2001, 1, 3}, true}}));
    // The look-up of one gage's last day uses the index.
    EXPECT_THAT(sql("SET enable_seqscan = off; EXPLAIN SELECT max(\"TSDateTime\") FROM \"Flows\" "
                    "WHERE \"FeatureID\" = 1 AND \"TSTypeID\" = 1"),
                ::testing::HasSubstr("Index"));
}

TEST_F(PgSeriesTest, AGageSectionIsKeptOrUndoneWhole) {
    auto session = Session::of(target);
    auto table = Table::open(session, "Flows");
    auto s = series(session);

    s->beginGage();
    EXPECT_EQ(s->removeDays(1, 1, {Date{2001, 1, 2}, Date{2001, 1, 3}}), 2);
    storeDay(*table, 1, "2001-01-02");
    table->flush();  // inside a section the flush sends the rows but does not commit them
    EXPECT_EQ(sql("SELECT count(*) FROM \"Flows\" WHERE \"FeatureID\" = 1"), "3\n");
    s->undoGage();
    EXPECT_EQ(sql("SELECT string_agg(\"TSCode\", ',' ORDER BY \"TSDateTime\") FROM \"Flows\" WHERE \"FeatureID\" = 1"),
              "A,P,P:e\n");

    s->beginGage();
    s->removeDays(1, 1, {Date{2001, 1, 3}});
    storeDay(*table, 1, "2001-01-03");
    storeDay(*table, 1, "2001-01-04");
    table->flush();
    s->keepGage();
    EXPECT_EQ(sql("SELECT count(*) FROM \"Flows\" WHERE \"FeatureID\" = 1"), "4\n");
}

TEST_F(PgSeriesTest, TwoRunsOfOneSeriesTakeTurnsAndNeverStoreADayTwice) {
    // Two connections, as two runs have.
    Session first(target), second(target);
    auto firstSession = std::shared_ptr<Session>(&first, [](Session*) {});
    auto secondSession = std::shared_ptr<Session>(&second, [](Session*) {});
    auto firstTable = Table::open(firstSession, "Flows");
    auto secondTable = Table::open(secondSession, "Flows");
    auto a = series(firstSession);
    auto b = series(secondSession);

    a->beginGage();
    EXPECT_FALSE(a->daysFrom(1, 1, Date{2001, 1, 4}).count(Date{2001, 1, 4}));
    std::atomic<bool> secondRead{false};
    std::map<Date, bool> seenBySecond;
    std::thread other([&] {
        b->beginGage();
        seenBySecond = b->daysFrom(1, 1, Date{2001, 1, 4});  // waits for the first run's gage
        secondRead = true;
        if (!seenBySecond.count(Date{2001, 1, 4})) storeDay(*secondTable, 1, "2001-01-04");
        secondTable->flush();
        b->keepGage();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(secondRead);  // still waiting on the series
    storeDay(*firstTable, 1, "2001-01-04");
    firstTable->flush();
    a->keepGage();
    other.join();
    EXPECT_TRUE(seenBySecond.count(Date{2001, 1, 4}));
    EXPECT_EQ(sql("SELECT count(*) FROM \"Flows\" WHERE \"FeatureID\" = 1 AND \"TSDateTime\" = '2001-01-04'"), "1\n");
    // Another gage of the same table is never held up.
    b->beginGage();
    a->beginGage();
    b->daysFrom(2, 1, Date{2001, 1, 1});
    a->daysFrom(1, 1, Date{2001, 1, 1});
    a->keepGage();
    b->keepGage();
    firstTable.reset();
    secondTable.reset();
}

}  // namespace
}  // namespace durv::test
