// Update runs of `durv run` against the local service whose record changes between runs:
// only the days after each gage's last stored day are asked for and added, provisional days
// sent again are replaced when the table keeps codes, nothing is stored twice, a gage whose
// writing fails keeps its old rows, and the result equals a fresh download of the final record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "cli/run_program.h"
#include "run_fixture.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class UpdateRun : public RunTest {
protected:
    UpdateRun() {
        // Ten days each, the last three provisional.
        for (const char* site : {"01646500", "01638500"}) writeCodedPage(pages(), site, 10, 7);
        writeGageLayer(options.map, {{std::string("01646500"), 2001}, {std::string("01638500"), 2002}});
    }
    cli::RunOutcome run(bool update) {
        options.update = update;
        out.str("");
        err.str("");
        service->reset();
        cli::RunProgram program(options);
        return program.run(out, err);
    }
    // The begin_date of each request since the last run, sorted: pages fetched ahead may
    // reach the service in either order.
    std::vector<std::string> begins() const {
        std::vector<std::string> dates;
        for (const auto& target : service->requests()) {
            const auto at = target.find("begin_date=");
            dates.push_back(target.substr(at + 11, 10));
        }
        std::sort(dates.begin(), dates.end());
        return dates;
    }
    // The table a first download of the service's record as it is now gives.
    std::vector<std::string> freshDownload() {
        auto first = options;
        options.table = "Fresh";
        options.update = false;
        out.str("");
        cli::RunProgram program(options);
        EXPECT_EQ(program.run(out, err), cli::RunOutcome::Success) << err.str();
        auto rows = readSeries(gdbPath(), "Fresh");
        options = first;
        return rows;
    }
    std::set<std::string> distinctDays() const {
        auto days = queryColumn(gdbPath(), "SELECT FeatureID || TSTypeID || TSDateTime FROM DailyFlow");
        return {days.begin(), days.end()};
    }
    std::ostringstream out, err;
};

TEST_F(UpdateRun, AsksOnlyForTheDaysAfterEachGagesLastDayAndAddsThem) {
    ASSERT_EQ(run(false), cli::RunOutcome::Success) << err.str();
    service->changeRecord("", 4);  // four more days at the service
    EXPECT_EQ(run(true), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(begins(), (std::vector<std::string>{"2000-01-11", "2000-01-11"}));
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 28);
    EXPECT_EQ(distinctDays().size(), 28u);
    EXPECT_THAT(err.str(), HasSubstr("gage 1/2 01646500: written, 4 rows (4 added, 0 replaced)\n"));
    EXPECT_THAT(out.str(), ::testing::StartsWith("8 rows created\r\n"));
}

TEST_F(UpdateRun, ASecondUpdateAddsNothingAndSendsOnlyTheShortRequests) {
    ASSERT_EQ(run(false), cli::RunOutcome::Success) << err.str();
    service->changeRecord("", 2);
    ASSERT_EQ(run(true), cli::RunOutcome::Success) << err.str();
    const auto before = readSeries(gdbPath(), "DailyFlow");
    // A table that is up to date is what an update is for: a success that says so.
    EXPECT_EQ(run(true), cli::RunOutcome::Success) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("The table is up to date"));
    EXPECT_THAT(out.str(), Not(HasSubstr("No time series records created")));
    EXPECT_EQ(begins(), (std::vector<std::string>{"2000-01-13", "2000-01-13"}));
    EXPECT_EQ(readSeries(gdbPath(), "DailyFlow"), before);
    EXPECT_THAT(err.str(), HasSubstr("gage 2/2 01638500: up to date, nothing new\n"));
}

TEST_F(UpdateRun, AGageWhoseTableHoldsTheWholePeriodIsNotAskedAtAll) {
    options.to = cli::TypedDate{"1", "10", "2000"};
    ASSERT_EQ(run(false), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(run(true), cli::RunOutcome::Success) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("The table is up to date"));
    EXPECT_THAT(service->requests(), IsEmpty());
    EXPECT_THAT(err.str(), HasSubstr("gage 1/2 01646500: up to date, nothing new\n"));
}

TEST_F(UpdateRun, WithCodesRevisedProvisionalDaysAreReplacedAndApprovedOnesAreUntouched) {
    options.keepCodes = true;
    ASSERT_EQ(run(false), cli::RunOutcome::Success) << err.str();
    const auto approvedIds =
        queryColumn(gdbPath(), "SELECT OBJECTID FROM DailyFlow WHERE TSCode = 'A' ORDER BY OBJECTID");
    service->changeRecord("2000-01-09", 2);  // days 8 and 9 approved, 10 still provisional, 11 and 12 new
    EXPECT_EQ(run(true), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(begins(), (std::vector<std::string>{"2000-01-08", "2000-01-08"}));
    EXPECT_THAT(err.str(), HasSubstr("gage 1/2 01646500: written, 5 rows (2 added, 3 replaced)\n"));
    EXPECT_EQ(queryColumn(gdbPath(), "SELECT OBJECTID FROM DailyFlow WHERE TSDateTime < '2000-01-08' ORDER BY OBJECTID"),
              approvedIds);
    EXPECT_EQ(queryColumn(gdbPath(), "SELECT TSValue || TSCode FROM DailyFlow WHERE FeatureID = 2001 AND "
                                     "TSDateTime >= '2000-01-08' ORDER BY TSDateTime"),
              (std::vector<std::string>{"117.7A", "118.8A", "109.0P", "109.0P", "109.0P"}));
    EXPECT_EQ(distinctDays().size(), 24u);
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 24);
}

TEST_F(UpdateRun, ATableWithoutCodesIsNeverReplaced) {
    ASSERT_EQ(run(false), cli::RunOutcome::Success) << err.str();
    const auto before = readSeries(gdbPath(), "DailyFlow");
    service->changeRecord("2000-01-31", 1);
    EXPECT_EQ(run(true), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(begins(), (std::vector<std::string>{"2000-01-11", "2000-01-11"}));
    auto after = readSeries(gdbPath(), "DailyFlow");
    EXPECT_EQ(after.size(), before.size() + 2);
    for (const auto& row : before) EXPECT_THAT(after, ::testing::Contains(row));
    EXPECT_THAT(err.str(), HasSubstr("(1 added, 0 replaced)"));
}

TEST_F(UpdateRun, AGageNewToTheTableGetsItsWholePeriod) {
    options.select = "HydroID = 2001";
    ASSERT_EQ(run(false), cli::RunOutcome::Success) << err.str();
    options.select.reset();
    EXPECT_EQ(run(true), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(begins(), (std::vector<std::string>{"2000-01-01", "2000-01-11"}));
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 20);
}

TEST_F(UpdateRun, AGageWhoseWritingFailsKeepsItsOldRows) {
    options.keepCodes = true;
    ASSERT_EQ(run(false), cli::RunOutcome::Success) << err.str();
    const auto before = readSeries(gdbPath(), "DailyFlow");
    service->changeRecord("2000-01-31", 0);
    // A line the writing refuses after the revised days of the first gage.
    std::ofstream(pages() / "01646500.rdb", std::ios::app) << "USGS\t01646500\t2000-01-11\t5\n";
    EXPECT_EQ(run(true), cli::RunOutcome::Warning) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("gage 1/2 01646500: failed while its rows were written"));
    const auto after = readSeries(gdbPath(), "DailyFlow");
    for (const auto& row : before)
        if (row.starts_with("2001|")) {
            EXPECT_THAT(after, ::testing::Contains(row));
        }
    EXPECT_EQ(queryColumn(gdbPath(), "SELECT count(*) FROM DailyFlow WHERE FeatureID = 2001"),
              std::vector<std::string>{"10"});
    // The other gage's revision went in.
    EXPECT_EQ(queryColumn(gdbPath(), "SELECT count(*) FROM DailyFlow WHERE FeatureID = 2002 AND TSCode = 'P'"),
              std::vector<std::string>{"0"});
}

// Cancelled while its rows are written, an update leaves the gage exactly as it was.
TEST_F(UpdateRun, AGageCancelledWhileItsRowsAreWrittenKeepsItsOldRows) {
    // The fixture's own scripted user throughout (a program run brings its own).
    options.keepCodes = true;
    runCommand();
    ASSERT_TRUE(observer.report);
    const auto before = readSeries(gdbPath(), "DailyFlow");
    service->changeRecord("2000-01-31", 2);
    observer = {};
    // The second cancel tracker of the run is the first gage's writing (the first is its
    // reading): it says to stop at its third question, after two rows were stored.
    struct StopAfter : ICancelTracker {
        explicit StopAfter(int questions) : left(questions) {}
        bool continues() override { return !(stopped = stopped || left-- <= 0); }
        void cancel() override { stopped = true; }
        int left;
        bool stopped = false;
    };
    beforeClick = [](IApplication&) {
        hostServices().cancelTracker = [made = 0]() mutable -> std::unique_ptr<ICancelTracker> {
            return std::make_unique<StopAfter>(++made == 2 ? 2 : 1 << 30);
        };
    };
    options.update = true;
    service->reset();
    runCommand();
    EXPECT_FALSE(observer.report);
    ASSERT_FALSE(observer.gages.empty());
    EXPECT_EQ(observer.gages.front().outcome, GageOutcome::EndRun);
    EXPECT_EQ(readSeries(gdbPath(), "DailyFlow"), before);
}

// A first run, an update a week later and an update after the provisional days were revised
// give the table a first download of the final record gives.
TEST_F(UpdateRun, FirstRunWeekLaterAndRevisionEqualAFreshDownloadOfTheFinalRecord) {
    options.keepCodes = true;
    ASSERT_EQ(run(false), cli::RunOutcome::Success) << err.str();
    service->changeRecord("2000-01-08", 7);  // a week later: day 8 approved, seven new days
    ASSERT_EQ(run(true), cli::RunOutcome::Success) << err.str();
    service->changeRecord("2000-01-15", 0);  // the revision: every provisional day up to the 15th approved
    ASSERT_EQ(run(true), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(begins(), (std::vector<std::string>{"2000-01-09", "2000-01-09"}));
    const auto updated = readSeries(gdbPath(), "DailyFlow");
    const auto fresh = freshDownload();
    EXPECT_EQ(updated.size(), 34u);
    EXPECT_EQ(updated, fresh);
    EXPECT_EQ(distinctDays().size(), updated.size());
    // Only the two days after the revised ones are still provisional.
    EXPECT_EQ(queryColumn(gdbPath(), "SELECT count(*) FROM DailyFlow WHERE TSCode = 'P'"), std::vector<std::string>{"4"});
}

// A GeoPackage target under its standard name, in either letter case, updates and records
// its runs in that very file; an .mdb of the same name beside it is never touched, whether it
// is a geodatabase or some other file.
enum class Sibling { None, NotAGeodatabase, Geodatabase };

class GeoPackageTarget : public UpdateRun, public ::testing::WithParamInterface<std::tuple<std::string, Sibling>> {};

TEST_P(GeoPackageTarget, UpdatesAndRecordsInTheFileNamed) {
    const auto& [extension, sibling] = GetParam();
    const std::string target = tmp.file("Flows" + extension);
    const std::string other = tmp.file("Flows.mdb");
    if (sibling == Sibling::NotAGeodatabase) std::ofstream(other, std::ios::binary) << "an Access file of someone's";
    if (sibling == Sibling::Geodatabase) {
        options.gdb = other;
        ASSERT_EQ(run(false), cli::RunOutcome::Success) << err.str();
    }
    const std::string before = sibling == Sibling::None ? "" : readFile(other);

    options.gdb = target;
    ASSERT_EQ(run(false), cli::RunOutcome::Success) << err.str();
    service->changeRecord("", 4);
    ASSERT_EQ(run(true), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(begins(), (std::vector<std::string>{"2000-01-11", "2000-01-11"}));
    EXPECT_EQ(countRows(target, "DailyFlow"), 28);
    EXPECT_EQ(queryColumn(target, "SELECT UpdateRun FROM DURV_Runs ORDER BY OBJECTID"),
              (std::vector<std::string>{"0", "1"}));
    EXPECT_THAT(err.str(), Not(HasSubstr("Flows.mdb")));
    if (sibling == Sibling::None) EXPECT_FALSE(std::filesystem::exists(other));
    else EXPECT_EQ(readFile(other), before);
}

INSTANTIATE_TEST_SUITE_P(ExtensionsAndSiblings, GeoPackageTarget,
                         ::testing::Combine(::testing::Values(".gpkg", ".GPKG"),
                                            ::testing::Values(Sibling::None, Sibling::NotAGeodatabase,
                                                              Sibling::Geodatabase)));

}  // namespace
}  // namespace durv::test
