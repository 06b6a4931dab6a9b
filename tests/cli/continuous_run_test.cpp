// durv run --collection continuous against the local service's continuous collection: the
// readings of a day with a gap and ice in a new table of instants, a period longer than one
// request asked in windows in order, the refusal of a daily table, and the options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "cli/run_options.h"
#include "cli/run_program.h"
#include "run_fixture.h"
#include "support/child_process.h"
#include "support/sqlite_query.h"

#include <nlohmann/json.hpp>

namespace durv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ContinuousRun : public RunTest {
protected:
    ContinuousRun() {
        writePage(pages(), "01638500", 3);  // a known site: the service has its continuous record
        writePage(pages(), "01646500", 3);
        writeGageLayer(options.map, {{std::string("01638500"), 2002}, {std::string("01646500"), 2001}});
        options.collection = "continuous";
        options.interface = "features";
        options.table = "Flow15";
    }
    cli::RunOutcome run() {
        out.str("");
        err.str("");
        cli::RunProgram program(options);
        return program.run(out, err);
    }
    std::string sql(const std::string& query) const { return queryValue(gdbPath(), query); }
    std::ostringstream out, err;
};

TEST_F(ContinuousRun, WritesTheReadingsOfTheDaysInUtcWithTheGapAndTheIce) {
    options.select = "HydroID = 2002";
    options.from = cli::TypedDate{"1", "10", "2024"};
    options.to = cli::TypedDate{"1", "11", "2024"};
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    // Two days of 96 readings, less the gap's 48 (00:00 to 11:45 UTC of the first day).
    EXPECT_THAT(err.str(), HasSubstr("gage 1/1 01638500: written, 144 rows\n"));
    EXPECT_EQ(sql("SELECT type FROM pragma_table_info('Flow15') WHERE name = 'TSDateTime'"), "DATETIME");
    EXPECT_EQ(sql("SELECT min(TSDateTime) || ' ' || max(TSDateTime) FROM Flow15"),
              "2024-01-10T12:00:00Z 2024-01-11T23:45:00Z");
    // The day of ice: its readings have no value, and are stored as Null.
    EXPECT_EQ(sql("SELECT count(*) FROM Flow15 WHERE TSValue IS NULL"), "96");
    EXPECT_EQ(sql("SELECT count(*) FROM Flow15 WHERE TSValue IS NULL AND TSDateTime NOT LIKE '2024-01-11T%'"), "0");
    // The readings are in time order, one a quarter hour apart.
    EXPECT_EQ(sql("SELECT count(*) FROM Flow15 a JOIN Flow15 b ON b.OBJECTID = a.OBJECTID + 1 "
                  "WHERE unixepoch(b.TSDateTime) - unixepoch(a.TSDateTime) <> 900"),
              "0");
    // The index on the series, built once the rows were in.
    EXPECT_EQ(sql("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Flow15' "
                  "AND sql LIKE '%FeatureID%TSDateTime%'"),
              "1");
}

// durv table summarises a table of instants by its readings' days.
TEST_F(ContinuousRun, TheTableCommandSummarisesTheReadingsByDay) {
    options.select = "HydroID = 2002";
    options.from = cli::TypedDate{"1", "10", "2024"};
    options.to = cli::TypedDate{"1", "11", "2024"};
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    const ProgramResult table = runProgram({DURV_PROGRAM, "table", gdbPath(), "Flow15", "--format", "json"});
    ASSERT_EQ(table.exitStatus, 0) << table.err;
    const auto doc = nlohmann::json::parse(table.out);
    ASSERT_EQ(doc["series"].size(), 1u);
    const auto& series = doc["series"][0];
    EXPECT_EQ(series["featureId"], 2002);
    EXPECT_EQ(series["rows"], 144);
    EXPECT_EQ(series["days"], 2);
    EXPECT_EQ(series["first"], "2024-01-10");
    EXPECT_EQ(series["last"], "2024-01-11");
    EXPECT_EQ(series["withoutValue"], 96);
    EXPECT_EQ(series["missingDays"], 0);
}

TEST_F(ContinuousRun, TimesOfDayBoundThePeriodInUtc) {
    options.select = "HydroID = 2001";
    options.from = cli::TypedDate{"11", "3", "2024"};
    options.fromMinute = 5 * 60;
    options.to = cli::TypedDate{"11", "3", "2024"};
    options.toMinute = 6 * 60 + 30;
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    // Across the end of daylight saving time: seven readings, none lost or doubled.
    EXPECT_EQ(queryColumn(gdbPath(), "SELECT TSDateTime FROM Flow15 ORDER BY OBJECTID"),
              (std::vector<std::string>{"2024-11-03T05:00:00Z", "2024-11-03T05:15:00Z", "2024-11-03T05:30:00Z",
                                        "2024-11-03T05:45:00Z", "2024-11-03T06:00:00Z", "2024-11-03T06:15:00Z",
                                        "2024-11-03T06:30:00Z"}));
}

TEST_F(ContinuousRun, APeriodLongerThanOneRequestIsAskedInWindowsInOrder) {
    options.select = "HydroID = 2001";
    options.from = cli::TypedDate{"1", "1", "2021"};
    options.to = cli::TypedDate{"1", "2", "2024"};
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    const auto requests = service->requests();
    std::vector<std::string> windows;
    for (const auto& r : requests)
        if (r.find("/collections/continuous/items") != std::string::npos && r.find("cursor=") == std::string::npos)
            windows.push_back(r.substr(r.find("time=") + 5, r.find('&', r.find("time=")) - r.find("time=") - 5));
    EXPECT_THAT(windows, ElementsAre("2021-01-01T00%3A00%3A00Z/2023-12-31T23%3A59%3A59Z",
                                     "2024-01-01T00%3A00%3A00Z/2024-01-02T23%3A59%3A59Z"));
    // Every reading of the period once: 1,097 days of 96.
    EXPECT_EQ(sql("SELECT count(*) || ' ' || count(DISTINCT TSDateTime) FROM Flow15"), "105312 105312");
}

TEST_F(ContinuousRun, AnUpdateAddsOnlyTheNewReadings) {
    options.select = "HydroID = 2001";
    options.from = cli::TypedDate{"12", "1", "2026"};
    options.to = cli::TypedDate{"12", "31", "2026"};
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    service->changeRecord("", 2);  // two more days of readings at the service
    options.update = true;
    options.to = cli::TypedDate{"1", "2", "2027"};
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("gage 1/1 01646500: written, 192 rows (192 added, 0 replaced)\n"));
    EXPECT_EQ(sql("SELECT count(*) || ' ' || count(DISTINCT TSDateTime) || ' ' || max(TSDateTime) FROM Flow15"),
              "3168 3168 2027-01-02T23:45:00Z");
    // The request began the second after the last stored reading.
    EXPECT_THAT(service->requests().back(), HasSubstr("time=2026-12-31T23%3A45%3A01Z/2027-01-02T23%3A59%3A59Z"));
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("gage 1/1 01646500: up to date, nothing new"));
    service->originalRecord();
}

// An update that names no series repeats what the table recorded: the continuous record of
// its parameter, never daily values into a table of readings.
TEST_F(ContinuousRun, AnUpdateWithoutOptionsRepeatsTheRecordedContinuousSeries) {
    options.select = "HydroID = 2001";
    options.from = cli::TypedDate{"12", "1", "2026"};
    options.to = cli::TypedDate{"12", "31", "2026"};
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(sql("SELECT ParameterCode || '/' || ifnull(StatisticCode, '') FROM DURV_Runs"), "00060/");
    service->changeRecord("", 2);
    options.update = true;
    options.collection.reset();
    options.series = SeriesChoice{};
    options.seriesGiven = false;
    options.to = cli::TypedDate{"1", "2", "2027"};
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("gage 1/1 01646500: written, 192 rows (192 added, 0 replaced)\n"));
    EXPECT_EQ(sql("SELECT count(*) || ' ' || count(DISTINCT TSDateTime) || ' ' || max(TSDateTime) FROM Flow15"),
              "3168 3168 2027-01-02T23:45:00Z");
    EXPECT_THAT(service->requests().back(), HasSubstr("/collections/continuous/items?"));
    EXPECT_EQ(sql("SELECT group_concat(ParameterCode || '/' || ifnull(StatisticCode, ''), ' ') FROM DURV_Runs"),
              "00060/ 00060/");
    service->originalRecord();
}

TEST_F(ContinuousRun, AnUpdateReplacesTheProvisionalReadingsSentAgain) {
    options.select = "HydroID = 2001";
    options.keepCodes = true;
    options.from = cli::TypedDate{"12", "20", "2026"};
    options.to = cli::TypedDate{"12", "31", "2026"};
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(sql("SELECT count(*) FROM Flow15 WHERE TSCode = 'P'"), "1152");  // the provisional tail
    const std::string before = sql("SELECT TSValue FROM Flow15 WHERE TSDateTime = '2026-12-20T12:00:00Z'");
    service->changeRecord("2026-12-25", 1);  // six days approved (revised), one day added
    options.update = true;
    options.to = cli::TypedDate{"1", "1", "2027"};
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("gage 1/1 01646500: written, 1248 rows (96 added, 1152 replaced)\n"));
    EXPECT_EQ(sql("SELECT count(*) || ' ' || count(DISTINCT TSDateTime) FROM Flow15"), "1248 1248");
    EXPECT_EQ(sql("SELECT count(*) FROM Flow15 WHERE TSCode = 'A'"), "576");
    EXPECT_NE(sql("SELECT TSValue FROM Flow15 WHERE TSDateTime = '2026-12-20T12:00:00Z'"), before);
    service->originalRecord();
}

// The continuous record's pages are large: a run fetches one gage ahead at most, whatever
// the depth asked, and still fetches that one ahead.
TEST_F(ContinuousRun, FetchesOneGageAheadAtMost) {
    const std::vector<std::string> sites = {"01638500", "01646500", "01636500", "01631000", "01613000"};
    std::vector<GageRow> rows;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        writePage(pages(), sites[i], 3);
        rows.push_back({sites[i], static_cast<int>(3000 + i)});
    }
    writeGageLayer(options.map, rows);
    options.from = cli::TypedDate{"1", "10", "2024"};
    options.to = cli::TypedDate{"1", "10", "2024"};
    options.prefetch = 8;
    service->setDelay(std::chrono::milliseconds(80));
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(sql("SELECT count(DISTINCT FeatureID) FROM Flow15"), "5");
    EXPECT_EQ(service->inflightPeak(), 2);  // the current gage's page and the next one's
}

TEST_F(ContinuousRun, ADailyTableIsNeverGivenContinuousReadings) {
    options.select = "HydroID = 2001";
    options.collection = "daily";
    options.table = "DailyFlow";
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    const long long daily = countRows(gdbPath(), "DailyFlow");
    options.collection = "continuous";
    EXPECT_EQ(run(), cli::RunOutcome::NoReport);
    EXPECT_THAT(err.str(), HasSubstr("holds daily values"));
    EXPECT_THAT(err.str(), HasSubstr("--collection daily"));
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), daily);
    EXPECT_THAT(service->requests(), ::testing::Each(::testing::Not(HasSubstr("continuous"))));
}

TEST_F(ContinuousRun, ATableOfInstantsIsNeverGivenDailyValues) {
    options.select = "HydroID = 2001";
    options.from = cli::TypedDate{"12", "30", "2026"};
    options.to = cli::TypedDate{"12", "31", "2026"};
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    const long long readings = countRows(gdbPath(), "Flow15");
    ASSERT_GT(readings, 0);
    const auto asked = service->requests().size();
    // Daily values under the readings' TSTypeID (0: no TSType table) could not be told apart.
    options.collection = "daily";
    EXPECT_EQ(run(), cli::RunOutcome::NoReport);
    EXPECT_THAT(err.str(), HasSubstr("holds instantaneous streamflow under TSTypeID 0"));
    EXPECT_EQ(countRows(gdbPath(), "Flow15"), readings);
    const auto requests = service->requests();
    EXPECT_THAT(std::vector<std::string>(requests.begin() + static_cast<std::ptrdiff_t>(asked), requests.end()),
                ::testing::Each(::testing::Not(HasSubstr("collections/daily/items"))));
}

}  // namespace
}  // namespace durv::test
