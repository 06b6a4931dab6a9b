// The built `durv` program as a script runs it: a table of command lines with their exit
// status, standard output and standard error, then the runs whose files matter (a dry run
// that leaves the target folder as it was and prints the requests the real run sends,
// --report-json after a warning, a cancel and an error report, --quiet and --verbose).
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_service.h"

namespace durv::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// Starts the built program as a child process and checks only what a caller can observe: exit
// status, both output streams and the files left behind. Command lines go through durv(), which
// fills in the placeholders and waits for the end. CommandLines runs a table of short cases that
// need no service, while DurvRuns gives each test its own local service and temporary folder for
// real runs. Those tests build their arguments with runArgs and check JSON reports with readJson
// and expectDocumentedFields.
fs::path sampleMap() { return sourceDir() / "sample" / "potomac.durvmap"; }
fs::path sampleSource() { return sourceDir() / "sample" / "gages.gpkg"; }

// Runs durv with the arguments; "{map}", "{gpkg}" and "{dir}" in them are replaced.
ProgramResult durv(std::vector<std::string> args, const fs::path& dir = {}, const ProgramOptions& options = {}) {
    // args is taken by value, so the placeholders are replaced in this call's copy. The braces are
    // escaped because an unescaped { begins a repeat count in a regular expression.
    for (auto& a : args) {
        a = std::regex_replace(a, std::regex("\\{map\\}"), sampleMap().string());
        a = std::regex_replace(a, std::regex("\\{gpkg\\}"), sampleSource().string());
        a = std::regex_replace(a, std::regex("\\{dir\\}"), dir.string());
    }
    // The program path goes in after the loop, so the replacements never touch it.
    args.insert(args.begin(), DURV_PROGRAM);
    return runProgram(args, options);
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters and digits. An empty out or err list checks nothing about that stream, except that
// status 2 also demands an empty stdout.
struct CliCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> out;  // each must appear in stdout
    std::vector<std::string> err;  // each must appear in stderr
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages, where
// it would otherwise dump the struct's bytes.
void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

class CommandLines : public ::testing::TestWithParam<CliCase> {};

TEST_P(CommandLines, GiveTheirStatusAndOutput) {
    const auto& c = GetParam();
    // Each case has a fresh, empty folder for {dir}, which is why a path such as {dir}/none.gpkg
    // is sure not to exist.
    TempDir dir;
    const auto r = durv(c.args, dir.path());
    EXPECT_EQ(r.exitStatus, c.status) << "stdout:\n" << r.out << "stderr:\n" << r.err;
    for (const auto& text : c.out) EXPECT_THAT(r.out, HasSubstr(text));
    for (const auto& text : c.err) EXPECT_THAT(r.err, HasSubstr(text));
    if (c.status == 2) {
        EXPECT_TRUE(r.out.empty()) << r.out;  // a usage error prints nothing on stdout
    }
}

// The cases use both spellings of an option's value, "--layer Gages" and "--layer=Gages". The
// lambda at the end names each test after its case, so a single one can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLines,
    ::testing::Values(
        CliCase{"LayersOfTheSampleMap",
                {"layers", "{map}"},
                0,
                {"Gages", "yes, preselected", "Rivers", "no: polyline geometry: the dialog offers point layers only",
                 "Basin", "no: polygon geometry"},
                {}},
        CliCase{"LayersOfAGdalSource", {"layers", "{gpkg}"}, 0, {"Gages", "point", "12"}, {}},
        CliCase{"FieldsOfTheGageLayer",
                {"fields", "{map}"},
                0,
                {"Gage layer: Gages", "HydroID", "GageID", "DrainArea", "double: the dialog offers long integer"},
                {}},
        CliCase{"FieldsOfARefusedLayer",
                {"fields", "{map}", "--layer", "Rivers"},
                2,
                {},
                {"--layer: \"Rivers\" is not a point layer of the map; it offers \"Gages\""}},
        CliCase{"GagesOfTheSampleMap", {"gages", "{map}"}, 0, {"01646500", "12 gages to visit, 0 skipped"}, {}},
        CliCase{"GagesOfASelection",
                {"gages", "{map}", "--select=HydroID <= 2002"},
                0,
                {"the selected features", "2 gages to visit"},
                {}},
        CliCase{"GagesOfARefusedLayer", {"gages", "{map}", "--layer=Basin"}, 2, {}, {"--layer: \"Basin\""}},
        CliCase{"GagesOfASelectionOfNone",
                {"gages", "{map}", "--select", "HydroID < 0"},
                2,
                {},
                {"--select: \"HydroID < 0\" selects no gage"}},
        CliCase{"AMisspelledOption",
                {"run", "--mapp", "{map}"},
                2,
                {},
                {"unknown option --mapp; did you mean --map? (see durv run --help)"}},
        CliCase{"AMisspelledCommand", {"layer", "{map}"}, 2, {}, {"unknown command \"layer\"; did you mean \"layers\"?"}},
        CliCase{"ASingleDashOption", {"layers", "{map}", "-format", "json"}, 2, {}, {"did you mean --format?"}},
        CliCase{"AnOptionGivenTwice",
                {"gages", "{map}", "--layer", "Gages", "--layer=Gages"},
                2,
                {},
                {"--layer is given twice"}},
        CliCase{"AMissingMap", {"layers"}, 2, {}, {"MAP is required"}},
        CliCase{"AnUnknownFormat", {"layers", "{map}", "--format", "xml"}, 2, {}, {"--format: \"xml\""}},
        CliCase{"AMapThatDoesNotOpen", {"layers", "{dir}/none.gpkg"}, 2, {}, {"does not open as a map"}},
        CliCase{"HelpOfOneCommand", {"gages", "--help"}, 0, {"Usage: durv gages MAP", "--select WHERE"}, {}},
        CliCase{"HelpOfTheProgram", {"--help"}, 0, {"Commands:", "layers", "table", "durv COMMAND --help"}, {}},
        CliCase{"Version", {"--version"}, 0, {"durv " DURV_VERSION_TEXT "\n", "GDAL 3.", "SQLite 3.", "Qt 6."}, {}},
        CliCase{"VersionShort", {"-V"}, 0, {"durv " DURV_VERSION_TEXT "\n", "GDAL 3.", "SQLite 3.", "Qt 6."}, {}},
        CliCase{"QuietAndVerboseTogether",
                {"run", "--map", "{map}", "--gdb", "{dir}/x.mdb", "--table", "T", "--quiet", "--verbose"},
                2,
                {},
                {"--quiet and --verbose"}},
        CliCase{"AGeodatabaseThatIsNotThere",
                {"table", "{dir}/none.mdb", "DailyFlow"},
                2,
                {},
                {"GDB: \"", "/none.mdb\" does not exist"}},
        CliCase{"ATableThatIsNotThere",
                {"table", "{gpkg}", "NoSuchTable"},
                2,
                {},
                {"has no table \"NoSuchTable\""}}),
    [](const auto& test) { return std::string(test.param.name); });

// Every file of a folder with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    // Keys are paths relative to the folder and values are whole contents, so comparing two
    // snapshots with == shows a file added, removed or changed. Folders themselves are not
    // recorded.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
    return files;
}

// Blank lines are dropped, so a closing newline adds no element and the result can be compared
// directly with a list of expected lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// Common ground for tests that run against the local service. GoogleTest builds a new fixture for
// each test, so request logs, faults and geodatabases do not carry over from one test to the next.
class DurvRuns : public ::testing::Test {
protected:
    DurvRuns() : service(sourceDir() / "sample" / "service") {}

    std::vector<std::string> runArgs(std::vector<std::string> extra = {}) const {
        // The period is the 31 days of January 2000, so each gage that has data gives 31 rows; the
        // row counts expected below rest on this. Tests also depend on the order here: the table's
        // name is element 6.
        std::vector<std::string> args = {"run", "--map", "{map}", "--gdb", (out / "Flows.mdb").string(), "--table",
                                         "DailyFlow", "--service", service.baseUrl(), "--from", "1/1/2000",
                                         "--to", "1/31/2000"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    Json readJson(const fs::path& path) const {
        const std::string text = readFile(path);
        // A missing or empty report is noted here with its path; parsing the empty text then
        // throws, which ends the test.
        EXPECT_FALSE(text.empty()) << path;
        return Json::parse(text);
    }
    // The fields the README documents, for every report.
    void expectDocumentedFields(const Json& report, int exitStatus) const {
        for (const char* field : {"durv", "command", "dryRun", "map", "geodatabase", "table", "service", "startedAt",
                                  "endedAt", "seconds", "exitStatus", "outcome", "problem", "report", "gages"})
            EXPECT_TRUE(report.contains(field)) << field;
        // "report" is null when the run ended without one, as after a cancel, a failed write or a
        // usage error, so its row counts are checked only when it is there.
        if (!report["report"].is_null()) {
            for (const char* field : {"rowsCreated", "rowsAdded", "rowsReplaced"})
                EXPECT_TRUE(report["report"].contains(field)) << field;
        }
        EXPECT_EQ(report["durv"], DURV_VERSION_TEXT);
        EXPECT_EQ(report["exitStatus"], exitStatus);
        EXPECT_EQ(report["service"]["address"], service.baseUrl());
        EXPECT_EQ(report["service"]["interface"], "rdb");
        // MatchesRegex must match the whole text, so the time has to end in Z, with no fraction or
        // offset after the seconds.
        EXPECT_THAT(report["startedAt"].get<std::string>(), ::testing::MatchesRegex("20[0-9-]+T[0-9:]+Z"));
        // After a usage error the list is empty and this loop checks nothing; the tests that
        // expect gages assert their number themselves.
        for (const auto& gage : report["gages"])
            for (const char* field : {"position", "count", "siteNumber", "featureId", "outcome", "rows", "reason"})
                EXPECT_TRUE(gage.contains(field)) << field << " in " << gage.dump();
    }

    TestService service;
    TempDir tmp;
    // Members are initialised in the order of their declaration, so out must stay below tmp, whose
    // path it copies.
    fs::path out = tmp.path();
};

TEST_F(DurvRuns, ADryRunChangesNothingAndPrintsTheRequestsTheRunSends) {
    // One request at a time, so that the service logs them in the order they were sent.
    const auto first = durv(runArgs({"--prefetch", "0"}));
    ASSERT_EQ(first.exitStatus, 3) << first.err;  // three sample gages are unknown to the service
    // The addresses the real run requested become the expected output of the dry run. The service
    // logs only the target, so its base address is put in front.
    std::vector<std::string> sent;
    for (const auto& target : service.requests()) sent.push_back(service.baseUrl() + target);
    ASSERT_EQ(sent.size(), 12u);
    // Clears the log of the real run, so that the check for no requests below sees the dry run
    // alone.
    service.reset();

    // The folder already holds the geodatabase of the first run, so the comparison also covers the
    // bytes of an existing target.
    const auto before = snapshot(out);
    // The added --tstype is not expected to alter the requests: the addresses must still equal
    // those of the first run, which went without it.
    const auto dry = durv(runArgs({"--dry-run", "--tstype", "5"}));
    EXPECT_EQ(dry.exitStatus, 0) << dry.err;
    // Order and number count as well as text. The addresses are alone on stdout, while the
    // progress lines go to stderr, so a script can read stdout as it is.
    EXPECT_EQ(lines(dry.out), sent);
    EXPECT_TRUE(service.requests().empty()) << "a dry run sends nothing";
    EXPECT_EQ(snapshot(out), before) << "a dry run changes nothing in the target folder";
    EXPECT_THAT(dry.err, HasSubstr("gage 1/12 01646500: would be requested (dry run)"));

    // Into a geodatabase that does not exist yet: it is not created.
    const auto fresh = durv({"run", "--map", "{map}", "--gdb", (out / "New.mdb").string(), "--table", "T",
                             "--service", service.baseUrl(), "--dry-run"});
    EXPECT_EQ(fresh.exitStatus, 0) << fresh.err;
    EXPECT_FALSE(fs::exists(out / "New.mdb"));
    EXPECT_EQ(snapshot(out), before);
}

TEST_F(DurvRuns, ReportJsonAfterAWarningReport) {
    const auto r = durv(runArgs({"--report-json", (out / "report.json").string()}));
    // Status 3 means that the run finished with a warning: of the 12 gages, 3 have no data at the
    // service and 9 are written.
    ASSERT_EQ(r.exitStatus, 3) << r.err;
    const Json report = readJson(out / "report.json");
    expectDocumentedFields(report, 3);
    EXPECT_EQ(report["outcome"], "warning");
    ASSERT_EQ(report["gages"].size(), 12u);
    EXPECT_EQ(report["gages"][0]["siteNumber"], "01646500");
    EXPECT_EQ(report["gages"][0]["outcome"], "written");
    EXPECT_EQ(report["gages"][0]["reason"], nullptr);
    EXPECT_EQ(report["report"]["case"], "warning");
    EXPECT_EQ(report["report"]["failedGages"].size(), 3u);
    EXPECT_EQ(report["report"]["successfulGages"], 9);
    // The rows of the single gages must add up to the report's total. Gages without data also need
    // a number in "rows", since get would throw on null. Nine gages of 31 days make 279.
    std::int64_t rows = 0;
    for (const auto& g : report["gages"]) {
        rows += g["rows"].get<std::int64_t>();
        if (g["outcome"] == "no data") {
            EXPECT_THAT(g["reason"].get<std::string>(), HasSubstr("no data"));
        }
    }
    EXPECT_EQ(report["report"]["rowsCreated"], rows);
    EXPECT_EQ(rows, 9 * 31);
    // No temporary file is left beside it.
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("report.json.")));
}

TEST_F(DurvRuns, ReportJsonAfterACancel) {
    service.setFault(ServiceFault::Stall, "01636500");  // the third gage's page never completes
    // Started as a ChildProcess because durv() returns only once the program has ended, and this
    // test must signal it midway. The placeholders are not replaced on this path, so the map is
    // given as a real path. Without prefetching, the third request belongs to the third gage.
    ChildProcess child({DURV_PROGRAM, "run", "--map", sampleMap().string(), "--gdb", (out / "Flows.mdb").string(),
                        "--table", "DailyFlow", "--service", service.baseUrl(), "--prefetch", "0",
                        "--report-json", (out / "report.json").string()});
    // Waits up to 15 seconds (300 times 50 ms) for the third request, so that the signal arrives
    // when two gages are done and the third is under way.
    for (int i = 0; i < 300 && service.requests().size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(service.requests().size(), 3u) << child.errSoFar();
    child.signal(SIGINT);
    const auto r = child.wait();
    service.reset();
    // A cancel and a failed run share status 1; the report's "outcome" tells them apart.
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    const Json report = readJson(out / "report.json");
    expectDocumentedFields(report, 1);
    EXPECT_EQ(report["outcome"], "cancelled");
    EXPECT_EQ(report["report"], nullptr);
    // Only the gages the run reached are listed, 3 of the 12; the interrupted one is the last,
    // with an outcome of its own.
    ASSERT_EQ(report["gages"].size(), 3u);
    EXPECT_EQ(report["gages"][1]["outcome"], "written");
    EXPECT_EQ(report["gages"][2]["outcome"], "run ended");
}

TEST_F(DurvRuns, ReportJsonAfterAnErrorReport) {
    // A geodatabase file that is not one: the run's first write fails with the error report.
    std::ofstream(out / "Flows.mdb") << "not a geodatabase\n";
    const auto r = durv(runArgs({"--report-json", (out / "report.json").string()}));
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    const Json report = readJson(out / "report.json");
    expectDocumentedFields(report, 1);
    EXPECT_EQ(report["outcome"], "no report");
    EXPECT_EQ(report["report"], nullptr);
    // With no report to show, "problem" carries the reason. It must be a string before get is
    // called, which would throw on null.
    ASSERT_TRUE(report["problem"].is_string()) << report.dump(2);
    EXPECT_FALSE(report["problem"].get<std::string>().empty());
}

TEST_F(DurvRuns, ReportJsonOfAUsageErrorFoundBeforeTheRun) {
    // The map does not exist, so the run never starts, yet the JSON report is still written with
    // all its documented fields and an empty list of gages.
    const auto r = durv({"run", "--map", (out / "none.gpkg").string(), "--gdb", (out / "F.mdb").string(), "--table",
                         "T", "--service", service.baseUrl(), "--report-json", (out / "report.json").string()});
    EXPECT_EQ(r.exitStatus, 2);
    const Json report = readJson(out / "report.json");
    expectDocumentedFields(report, 2);
    EXPECT_EQ(report["outcome"], "usage");
    EXPECT_THAT(report["problem"].get<std::string>(), HasSubstr("--map"));
    EXPECT_TRUE(report["gages"].empty());
}

TEST_F(DurvRuns, QuietPrintsOnlyTheReportAndVerboseEveryRequest) {
    const auto quiet = durv(runArgs({"--quiet", "--select", "HydroID <= 2002"}));
    EXPECT_EQ(quiet.exitStatus, 0) << quiet.err;
    // The selection holds two gages of 31 days each, hence 62 rows. The report's lines end in CR
    // LF, also on stdout.
    EXPECT_THAT(quiet.out, HasSubstr("62 rows created\r\n"));
    EXPECT_EQ(quiet.err, "");

    auto args = runArgs({"--verbose", "--select", "HydroID <= 2002"});
    // Counting from 0, runArgs gives run, --map, the map, --gdb, the path, --table and then the
    // name at 6. Options added at the end of the list leave this index valid; options inserted
    // before it do not.
    args[6] = "Other";  // the table: a second run into a table of its own
    const auto verbose = durv(args);
    EXPECT_EQ(verbose.exitStatus, 0) << verbose.err;
    // The question mark is escaped to match itself. [^ ]* takes the rest of the query, whose
    // parameters this test leaves open.
    EXPECT_THAT(verbose.err, ::testing::ContainsRegex("GET " + service.baseUrl() +
                                                      "/durv/discharge\\?site_no=01646500[^ ]*: HTTP 200, [0-9]+ bytes, "
                                                      "[0-9.]+ s"));
    EXPECT_THAT(verbose.err, HasSubstr("gage 2/2 01638500: written, 31 rows"));
}

// Compares the table command's summary with figures that the sqlite3 program computes from the
// same file, so the expected numbers do not come from durv's own reading of it.
TEST_F(DurvRuns, TableSummarisesWhatARunWrote) {
    ASSERT_EQ(durv(runArgs({"--select", "HydroID <= 2002"})).exitStatus, 0);
    const auto text = durv({"table", (out / "Flows.mdb").string(), "DailyFlow"});
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_THAT(text.out, ::testing::ContainsRegex("FEATUREID +TSTYPEID +ROWS +DAYS +FIRST +LAST"));
    // What SQLite itself reads from the table.
    const auto sql = runProgram({"sqlite3", (out / "Flows.mdb").string(),
                                 "SELECT COUNT(*), SUM(TSValue IS NULL), printf('%.3f', AVG(TSValue)) FROM DailyFlow "
                                 "WHERE FeatureID = 2001"});
    ASSERT_EQ(sql.exitStatus, 0) << sql.err;
    const auto facts = lines(sql.out).at(0);  // "31|1|11997.667"
    // For "31|1|11997.667" the bars are at 2 and 4, which gives "31" rows, "1" Null value and the
    // mean "11997.667". AVG leaves Nulls out, so the mean is over 30 values.
    const auto bar1 = facts.find('|'), bar2 = facts.find('|', bar1 + 1);
    // A day stored as Null still counts as a day: the line expects 31 days and 0 missing although
    // one value is absent.
    EXPECT_THAT(text.out, ::testing::ContainsRegex("2001 +0 +" + facts.substr(0, bar1) + " +31 +2000-01-01 +2000-01-31 +" +
                                                   facts.substr(bar1 + 1, bar2 - bar1 - 1) + " +0 +" +
                                                   facts.substr(bar2 + 1) + "\n"));
    const auto json = durv({"table", (out / "Flows.mdb").string(), "DailyFlow", "--format", "json"});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    const Json doc = Json::parse(json.out);
    ASSERT_EQ(doc["series"].size(), 2u);
    EXPECT_EQ(doc["series"][0]["featureId"], 2001);
    EXPECT_EQ(doc["series"][0]["days"], 31);
    EXPECT_EQ(doc["series"][0]["missingDays"], 0);
}

TEST_F(DurvRuns, TableTakesTheGeodatabaseNamesThatRunTakes) {
    auto args = runArgs({"--select", "HydroID <= 2002"});
    // The argument is found by its value, so the path must be spelled just as runArgs spells it;
    // otherwise find returns end(), which must not be written through.
    const auto gdb = std::find(args.begin(), args.end(), (out / "Flows.mdb").string());
    *gdb = (out / "Flows.GPKG").string();
    ASSERT_EQ(durv(args).exitStatus, 0);
    const auto text = durv({"table", (out / "Flows.GPKG").string(), "DailyFlow", "--format", "json"});
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_EQ(Json::parse(text.out)["series"].size(), 2u);
    // This file does not exist either, but the message must be about the ending of its name. The
    // upper-case .GPKG above shows that case does not matter there.
    const auto other = durv({"table", (out / "Flows.txt").string(), "DailyFlow"});
    EXPECT_EQ(other.exitStatus, 2);
    EXPECT_THAT(other.err, HasSubstr("ending in .mdb or .gpkg"));
}

// Needs neither the service nor a temporary folder, since both listings only read the sample map;
// hence a plain TEST and no fixture.
TEST(DurvListings, JsonIsOneDocumentWithTheTextsFacts) {
    const auto layers = durv({"layers", "{map}", "--format=json"});
    ASSERT_EQ(layers.exitStatus, 0) << layers.err;
    const Json doc = Json::parse(layers.out);
    EXPECT_EQ(doc["gageLayer"], "Gages");
    ASSERT_EQ(doc["layers"].size(), 3u);
    // The layers come in the order of the map: the gages first, then the polyline layer, which is
    // listed although it is not offered.
    EXPECT_EQ(doc["layers"][0]["features"], 12);
    EXPECT_EQ(doc["layers"][0]["offered"], true);
    EXPECT_EQ(doc["layers"][1]["offered"], false);
    EXPECT_EQ(doc["layers"][1]["geometry"], "polyline");

    const auto gages = durv({"gages", "{map}", "--format", "json"});
    ASSERT_EQ(gages.exitStatus, 0) << gages.err;
    const Json list = Json::parse(gages.out);
    EXPECT_EQ(list["siteField"], "GageID");
    EXPECT_EQ(list["idField"], "HydroID");
    ASSERT_EQ(list["gages"].size(), 12u);
    // The site number is a string, because a number would lose its leading zero; the feature's ID
    // below is a true JSON number.
    EXPECT_EQ(list["gages"][0]["siteNumber"], "01646500");
    EXPECT_TRUE(list["gages"][0]["featureId"].is_number());
}

}  // namespace
}  // namespace durv::test
