// Runs of another series than the daily mean discharge: --parameter and --statistic with
// their codes and names, the rdb interface's refusal before any request, and each series'
// rows and type row next to the others in one table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "cli/command_table.h"
#include "cli/run_options.h"
#include "cli/run_program.h"
#include "command/run_record.h"
#include "run_fixture.h"
#include "support/child_process.h"
#include "support/fields.h"

#include <nlohmann/json.hpp>

namespace durv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

cli::RunOptions parsed(std::vector<std::string> more) {
    std::vector<std::string> args = {"run", "--map", "m.gpkg", "--gdb", "g.gpkg", "--table", "T"};
    args.insert(args.end(), more.begin(), more.end());
    const auto invocation = cli::parseCommandLine(args);
    const auto* options = invocation.optionsOf<cli::RunOptions>();
    if (!options) throw std::logic_error("not a run");
    return *options;
}

TEST(SeriesOptions, CodesAndNamesChooseTheSeriesAndTheDefaultIsTodaysRun) {
    struct Case {
        std::vector<std::string> args;
        const char* parameter;
        const char* statistic;
    };
    const Case cases[] = {
        {{}, "00060", "00003"},
        {{"--parameter", "00065"}, "00065", "00003"},
        {{"--parameter", "gage-height"}, "00065", "00003"},
        {{"--parameter", "temperature", "--statistic", "maximum"}, "00010", "00001"},
        {{"--parameter=00010", "--statistic=00002"}, "00010", "00002"},
        {{"--statistic", "00001"}, "00060", "00001"},
    };
    for (const Case& c : cases) {
        const auto run = parsed(c.args);
        EXPECT_EQ(run.series.parameterCode + "/" + run.series.statisticCode,
                  std::string(c.parameter) + "/" + c.statistic);
        EXPECT_EQ(run.seriesGiven, !c.args.empty());
    }
    EXPECT_TRUE(parsed({}).series.isDefault());

    for (const auto& bad : {std::vector<std::string>{"--parameter", "99999"}, {"--parameter", "Gage-Height"},
                            {"--statistic", "median"}, {"--parameter", ""}}) {
        try {
            parsed(bad);
            ADD_FAILURE() << bad[0] << " " << bad[1] << " accepted";
        } catch (const cli::UsageError& e) {
            EXPECT_THAT(e.what(), HasSubstr(bad[0] + ": \"" + bad[1] + "\" is not a code or name"));
            EXPECT_THAT(e.what(), HasSubstr(bad[0] == "--parameter" ? "00065 (gage-height)" : "00001 (maximum)"));
        }
    }
}

class SeriesRun : public RunTest {
protected:
    SeriesRun() {
        writePage(pages(), "01646500", 4);
        writePage(pages(), "01638500", 3);
        writeGageLayer(options.map, {{std::string("01646500"), 2001}, {std::string("01638500"), 2002}});
        options.interface = "features";
        options.batch = 1;  // each gage's request on its own, as the tests count them (batches: batch_run_test)
    }
    cli::RunOutcome run() {
        out.str("");
        err.str("");
        cli::RunProgram program(options);
        return program.run(out, err);
    }
    void ask(const char* parameter, const char* statistic) {
        options.series = *seriesFor(parameter, statistic);
        options.seriesGiven = true;
    }
    // A TSType table as its users make it, with no row yet.
    void makeTypeTable() {
        auto workspace = newAccessWorkspaceFactory()->create(tmp.path().string(), "Potomac");
        workspace->createTable("TSType", typeTableFields());
    }
    std::vector<std::string> typeRows() {
        return queryColumn(gdbPath(), "SELECT TSTypeID || '|' || Variable || '|' || Units || '|' || ifnull(IsRegular, '') || "
                                      "'|' || ifnull(TSInterval, '') || '|' || ifnull(DataType, '') || '|' || "
                                      "ifnull(Origin, '') FROM TSType ORDER BY OBJECTID");
    }
    std::vector<std::string> valuesOf(int typeId) {
        return queryColumn(gdbPath(), "SELECT FeatureID || '|' || TSDateTime || '|' || ifnull(TSValue, 'Null') FROM "
                                      "DailyFlow WHERE TSTypeID = " + std::to_string(typeId) +
                                      " ORDER BY FeatureID, TSDateTime");
    }
    std::ostringstream out, err;
};

TEST_F(SeriesRun, TheRdbInterfaceRefusesAnotherSeriesBeforeAnyRequest) {
    options.interface.reset();  // rdb, the default
    for (const auto& [parameter, statistic, option] :
         {std::tuple{"00065", "00003", "--parameter"}, {"00060", "00001", "--statistic"}}) {
        ask(parameter, statistic);
        try {
            run();
            ADD_FAILURE() << "an rdb run of " << parameter << " " << statistic << " went ahead";
        } catch (const cli::UsageError& e) {
            EXPECT_THAT(e.what(), HasSubstr(std::string(option) + ": the rdb interface serves the daily mean discharge "
                                                                   "only"));
            EXPECT_THAT(e.what(), HasSubstr("--interface features"));
        }
    }
    options.interface = "rdb";
    EXPECT_THROW(run(), cli::UsageError);
    EXPECT_THAT(service->requests(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(gdbPath()));
}

TEST_F(SeriesRun, TheDefaultWritesTodaysRowsAndTypeRow) {
    makeTypeTable();
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_THAT(typeRows(), ElementsAre("1|Daily Streamflow|cfs|1|17|4|1"));
    EXPECT_THAT(valuesOf(1), ElementsAre("2001|2000-01-01|100.0", "2001|2000-01-02|101.0", "2001|2000-01-03|102.0",
                                         "2001|2000-01-04|103.0", "2002|2000-01-01|100.0", "2002|2000-01-02|101.0",
                                         "2002|2000-01-03|102.0"));
    // The items asked for (discovery's documents before them ask for none).
    int items = 0;
    for (const auto& request : service->requests()) {
        if (request.find("/items?") == std::string::npos) continue;
        ++items;
        EXPECT_THAT(request, HasSubstr("parameter_code=00060&statistic_id=00003"));
    }
    EXPECT_EQ(items, 2);
}

TEST_F(SeriesRun, EachSeriesWritesItsRowsAndItsOwnTypeRowInOneTable) {
    makeTypeTable();
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();  // discharge: type 1
    ask("00065", "00003");
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();  // gage height: type 2
    ask("temperature", "maximum");
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();  // type 3
    EXPECT_THAT(typeRows(), ElementsAre("1|Daily Streamflow|cfs|1|17|4|1", "2|Daily Gage Height|ft|1|17|4|1",
                                        "3|Daily Maximum Water Temperature|degC|1|17|5|1"));
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 3 * 7);
    // The service's gage height of a discharge q is 1 + sqrt(q) / 4 feet.
    EXPECT_THAT(valuesOf(2), ElementsAre("2001|2000-01-01|3.5", "2001|2000-01-02|3.51", "2001|2000-01-03|3.52",
                                         "2001|2000-01-04|3.54", "2002|2000-01-01|3.5", "2002|2000-01-02|3.51",
                                         "2002|2000-01-03|3.52"));
    EXPECT_EQ(valuesOf(3).size(), 7u);
    EXPECT_EQ(queryValue(gdbPath(), "SELECT count(*) FROM DailyFlow WHERE TSTypeID = 3 AND TSValue > 20"), "0");
    const auto requests = service->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_THAT(requests.back(), HasSubstr("/collections/daily/items?"));
    EXPECT_THAT(requests.back(), HasSubstr("parameter_code=00010&statistic_id=00001"));
    EXPECT_EQ(queryValue(gdbPath(), "SELECT ParameterCode || '/' || StatisticCode FROM DURV_Runs ORDER BY OBJECTID DESC"),
              "00010/00001");
}

// Two series under one TSTypeID could not be told apart: a run of another series is stopped
// before any request when the table already holds one under the identifier it was given.
TEST_F(SeriesRun, AnotherSeriesIsNotWrittenUnderATypeIdAnotherSeriesHolds) {
    struct Case {
        bool typeTable;
        std::optional<std::string> typeId;  // --tstype of the second run
        const char* advice;
    };
    for (const Case& c : {Case{false, std::nullopt, "no TSType table"}, Case{true, "1", "a TSTypeID of its own"}}) {
        SCOPED_TRACE(c.advice);
        std::filesystem::remove(gdbPath());
        if (c.typeTable) makeTypeTable();
        options.tsType.reset();
        options.series = SeriesChoice{};
        options.seriesGiven = false;
        ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
        const auto rows = queryColumn(gdbPath(), "SELECT * FROM DailyFlow ORDER BY OBJECTID");
        const auto records = countRows(gdbPath(), "DURV_Runs");
        const auto items = [&] {
            const auto requests = service->requests();
            return std::count_if(requests.begin(), requests.end(),
                                 [](const std::string& r) { return r.find("/items?") != std::string::npos; });
        };
        const auto itemsBefore = items();

        ask("00065", "00003");
        options.tsType = c.typeId;
        EXPECT_NE(run(), cli::RunOutcome::Success);
        EXPECT_THAT(err.str(), HasSubstr("holds daily streamflow under TSTypeID " +
                                         std::to_string(c.typeTable ? 1 : 0) + ", and rows of daily gage height"));
        EXPECT_THAT(err.str(), HasSubstr(c.advice));
        EXPECT_EQ(queryColumn(gdbPath(), "SELECT * FROM DailyFlow ORDER BY OBJECTID"), rows);
        EXPECT_EQ(items(), itemsBefore);
        EXPECT_EQ(countRows(gdbPath(), "DURV_Runs"), records + 1);
        // What was recorded of it does not stand in the way of the table's own series.
        options.series = SeriesChoice{};
        options.seriesGiven = false;
        options.tsType.reset();
        EXPECT_EQ(run(), cli::RunOutcome::Success) << err.str();
        // Nor is it a series of the table: an update that names none brings up to date only
        // the series the table holds, never the refused one under the other's TSTypeID.
        const auto asked = service->requests().size();
        options.update = true;
        EXPECT_EQ(run(), cli::RunOutcome::Success) << err.str();
        options.update = false;
        EXPECT_THAT(err.str(), ::testing::Not(HasSubstr("gage height")));
        const auto requests = service->requests();
        EXPECT_THAT(std::vector<std::string>(requests.begin() + static_cast<std::ptrdiff_t>(asked), requests.end()),
                    ::testing::Each(::testing::Not(HasSubstr("parameter_code=00065"))));
    }
}

TEST_F(SeriesRun, AnOlderRecordOfRunsWithoutSeriesFieldsIsLeftAsItIsByARunOfAnotherSeries) {
    // DURV_Runs as DURV 0.1.0 made it, which repeats the last run into a table as discharge.
    makeTypeTable();
    {
        auto workspace = newAccessWorkspaceFactory()->openFromFile(gdbPath());
        Fields f;
        f.addField({"OBJECTID", FieldType::OID, "OBJECTID", 0});
        for (const char* name : {"RunTime", "TargetTable", "Outcome"}) f.addField({name, FieldType::String, {}, 0});
        f.addField({"TSTypeID", FieldType::Integer, {}, 0});
        workspace->createTable(kRunsTable, f);
    }
    const auto declared = [&] {
        return queryColumn(gdbPath(), "SELECT name || ' ' || type FROM pragma_table_info('DURV_Runs') ORDER BY cid");
    };
    const auto before = declared();
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();  // discharge: type 1, recorded
    ask("gage-height", "mean");
    run();  // type 2: its rows are written, the run is not recorded
    EXPECT_THAT(err.str(), HasSubstr("The run could not be recorded in DURV_Runs: DURV_Runs was made by an older DURV"));
    EXPECT_THAT(err.str(), HasSubstr("rename it"));
    EXPECT_EQ(valuesOf(2).size(), 7u);
    EXPECT_EQ(declared(), before);
    EXPECT_THAT(queryColumn(gdbPath(), "SELECT TargetTable || ' ' || TSTypeID FROM DURV_Runs"), ElementsAre("DailyFlow 1"));
    // The last run into the table, as the older DURV reads it, is still one of discharge.
    auto workspace = newAccessWorkspaceFactory()->openFromFile(gdbPath());
    const auto last = lastRunInto(*workspace, "DailyFlow");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->typeId, 1);
}

TEST_F(SeriesRun, AChosenSeriesIsFiledUnderTheTypeRowOfItsVariableAndUnits) {
    makeTypeTable();
    {
        auto table = newAccessWorkspaceFactory()->openFromFile(gdbPath())->openTable("TSType");
        const Fields f = table->fields();
        auto row = table->createRow();
        row->setValue(f.findField("TSTypeID"), std::int32_t{7});
        row->setValue(f.findField("Variable"), std::string("Daily Gage Height"));
        row->setValue(f.findField("Units"), std::string("ft"));
        row->store();
        table->flush();
    }
    ask("gage-height", "mean");
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(countRows(gdbPath(), "TSType"), 1);
    EXPECT_EQ(queryValue(gdbPath(), "SELECT group_concat(DISTINCT TSTypeID) FROM DailyFlow"), "7");
    // Discharge has no row of its own yet: the smallest free identifier and a new row.
    ask("discharge", "mean");
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_THAT(typeRows(), ElementsAre("7|Daily Gage Height|ft||||", "1|Daily Streamflow|cfs|1|17|4|1"));
}

TEST_F(SeriesRun, AnUpdateBringsEachSeriesOfTheTableUpToDate) {
    makeTypeTable();
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();  // discharge, type 1
    ask("gage-height", "mean");
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();  // gage height, type 2
    for (const char* site : {"01646500", "01638500"}) writePage(pages(), site, 6);
    service->reset();
    options.update = true;
    options.series = SeriesChoice{};
    options.seriesGiven = false;
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("durv: updating the daily streamflow\n"));
    EXPECT_THAT(err.str(), HasSubstr("durv: updating the daily gage height\n"));
    EXPECT_EQ(valuesOf(1).size(), 12u);
    EXPECT_EQ(valuesOf(2).size(), 12u);
    EXPECT_THAT(valuesOf(2), ::testing::Contains("2001|2000-01-06|3.56"));  // 1 + sqrt(105) / 4
    EXPECT_EQ(countRows(gdbPath(), "TSType"), 2);
    std::vector<std::string> asked;
    for (const auto& r : service->requests()) {
        if (r.find("/collections/daily/items?") == std::string::npos || r.find("cursor=") != std::string::npos) continue;
        // Each gage from the day after its last: 01646500 had 4 days, 01638500 had 3.
        EXPECT_THAT(r, HasSubstr(r.find("01646500") != std::string::npos ? "time=2000-01-05/" : "time=2000-01-04/"));
        asked.push_back(r.substr(r.find("parameter_code="), 39));
    }
    EXPECT_THAT(asked, ElementsAre("parameter_code=00060&statistic_id=00003", "parameter_code=00060&statistic_id=00003",
                                   "parameter_code=00065&statistic_id=00003", "parameter_code=00065&statistic_id=00003"));
    // Nothing new for either: both tables up to date, a success.
    EXPECT_EQ(run(), cli::RunOutcome::Success) << err.str();
}

TEST_F(SeriesRun, AGageWhoseUnitIsNotTheSeriesUnitFails) {
    ask("gage-height", "mean");
    service->setFault(ServiceFault::OtherUnit, "01638500");
    EXPECT_EQ(run(), cli::RunOutcome::Warning) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("gage 1/2 01646500: written, 4 rows\n"));
    EXPECT_THAT(err.str(), HasSubstr("gage 2/2 01638500: failed, "));
    EXPECT_THAT(err.str(), HasSubstr("gives gage height in m^3/s, not in ft (feet)"));
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 4);
}

TEST_F(SeriesRun, AGageWithoutTheSeriesSaysSoAndADryRunShowsThePeriodOfRecord) {
    writePage(pages(), "01990000", 3);  // the test service's gage with discharge only
    writeGageLayer(options.map, {{std::string("01646500"), 2001}, {std::string("01990000"), 2002},
                                 {std::string("01699999"), 2003}});
    ask("gage-height", "mean");
    options.dryRun = true;
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("gage 1/3 01646500: would be requested (dry run); its record: 2000-01-01 to "
                                     "2000-01-04\n"));
    EXPECT_THAT(err.str(), HasSubstr("gage 2/3 01990000: would be requested (dry run); it has no daily gage height\n"));
    EXPECT_FALSE(std::filesystem::exists(gdbPath()));

    options.dryRun = false;
    EXPECT_EQ(run(), cli::RunOutcome::Warning) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("gage 1/3 01646500: written, 4 rows\n"));
    EXPECT_THAT(err.str(), HasSubstr("gage 2/3 01990000: failed, has no daily gage height\n"));
    EXPECT_THAT(err.str(), HasSubstr("gage 3/3 01699999: failed, the service sent no data for it in the period"));

    // Today's run asks the service nothing more than its pages (into a table of its own: the
    // geodatabase has no TSType table to tell two series apart).
    service->reset();
    options.series = SeriesChoice{};
    options.seriesGiven = false;
    options.table = "Discharge";
    EXPECT_EQ(run(), cli::RunOutcome::Warning) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("gage 3/3 01699999: failed, the service sent no data for it in the period"));
    for (const auto& request : service->requests()) EXPECT_THAT(request, Not(HasSubstr("time-series-metadata")));
}

// durv series: the service's daily series of each gage the run would visit.
TEST_F(SeriesRun, DurvSeriesListsWhatEachGageOffers) {
    writePage(pages(), "01990000", 3);  // the test service's gage with discharge only
    writeGageLayer(options.map, {{std::string("01646500"), 2001}, {std::string("01990000"), 2002},
                                 {std::string("01699999"), 2003}, {std::monostate{}, 2004}});
    ProgramOptions environment;
    environment.unsetEnvironment = {"DURV_SERVICE", "DURV_API_KEY"};
    const auto json = runProgram(durvCommand({"series", options.map, "--service", service->baseUrl(), "--format",
                                              "json"}), environment);
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    const auto doc = nlohmann::json::parse(json.out);
    ASSERT_EQ(doc["gages"].size(), 3u);  // the feature without a site number is not visited
    const auto& first = doc["gages"][0];
    EXPECT_EQ(first["siteNumber"], "01646500");
    EXPECT_EQ(first["featureId"], 2001);
    ASSERT_EQ(first["series"].size(), 9u);
    std::set<std::string> offered;
    for (const auto& s : first["series"]) {
        offered.insert(s["parameterCode"].get<std::string>() + "/" + s["statisticCode"].get<std::string>());
        EXPECT_EQ(s["begin"], "2000-01-01");
        EXPECT_EQ(s["end"], "2000-01-04");
    }
    EXPECT_TRUE(offered.count("00065/00003"));
    EXPECT_TRUE(offered.count("00010/00001"));
    for (const auto& s : first["series"]) {
        if (s["parameterCode"] == "00065") {
            EXPECT_EQ(s["unit"], "ft");
        }
    }
    const auto& second = doc["gages"][1];
    ASSERT_EQ(second["series"].size(), 3u);
    for (const auto& s : second["series"]) EXPECT_EQ(s["parameterCode"], "00060");
    EXPECT_EQ(doc["gages"][2]["series"].size(), 0u);

    // The service's API root may have a path, as for durv run --interface features.
    const auto text = runProgram(durvCommand({"series", options.map, "--service", service->baseUrl() + "/ogcapi/v0/"}),
                                 environment);
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_THAT(service->requests().back(), HasSubstr("/ogcapi/v0/collections/time-series-metadata/items?"));
    EXPECT_THAT(text.out, ::testing::ContainsRegex("01646500 +2001 +00065 +Gage height, feet +00003 mean +ft +"
                                                   "2000-01-01 +2000-01-04"));
    EXPECT_THAT(text.out, ::testing::ContainsRegex("01699999 +2003 +- +no daily series"));

    // Without a service it says how to set one, before anything is asked.
    const auto unset = runProgram(durvCommand({"series", options.map}), environment);
    EXPECT_EQ(unset.exitStatus, 2);
}

}  // namespace
}  // namespace durv::test
