// `durv find-gages` as a user runs it, against the local service's monitoring locations: the
// layer a bounding box gives, read back by GDAL's own tools (ogrinfo, validate_gpkg.py); a
// second, larger box that adds only the new gages and keeps every HydroID; a run on the
// result with no layer or field option; a service that ignores the filters or sends broken
// locations; an area too large to write without --yes.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "support/child_process.h"
#include "support/sqlite_query.h"
#include "support/temp_dir.h"
#include "support/test_service.h"

namespace durv::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The Potomac box and, around it, a larger one (tests/service/collections/monitoring_locations.py).
constexpr const char* kSmallBox = "-78.5,38.9,-77.5,39.5";
// The four numbers run minimum longitude, minimum latitude, maximum longitude, maximum latitude.
// This box contains the small one on every side, so a second run with it meets all seven gages of
// the first again; the counts of 7 kept and 6 added below rest on that.
constexpr const char* kLargeBox = "-79,38.5,-77,40";
// The stream gages of each, by site number.
const std::set<std::string> kSmallBoxGages = {"01638500", "01636500", "01631000", "01634000",
                                              "01619500", "01644000", "016345000"};
// Thirteen numbers, a superset of the seven above. 016345000 has nine digits where the others have
// eight, so a site number must be stored as the text it came as, leading zero included.
const std::set<std::string> kLargeBoxGages = {"01646500", "01638500", "01636500", "01631000", "01634000", "01613000",
                                              "01610000", "01608500", "01619500", "01643000", "01644000", "01645000",
                                              "016345000"};

// GoogleTest builds a new fixture for each test, so each one starts with its own service and an
// empty folder: a filter switched off or a fault set in one test can't reach the next, and the
// output file doesn't exist until the program writes it.
class FindGages : public ::testing::Test {
protected:
    TestService service{sourceDir() / "sample" / "service"};
    TempDir dir;

    // The same path through the whole test. A second findGages call therefore works on the layer
    // that the first one left, which is what the tests of kept, added and retried gages need.
    fs::path out() const { return dir.path() / "area.gpkg"; }

    ProgramResult durv(std::vector<std::string> args) const {
        args.insert(args.begin(), DURV_PROGRAM);
        ProgramOptions options;
        // A service address or key set in the shell that starts the tests would otherwise be
        // inherited by the program and could change what it asks for.
        options.unsetEnvironment = {"DURV_SERVICE", "DURV_API_KEY"};
        return runProgram(args, options);
    }
    ProgramResult findGages(const std::string& box, std::vector<std::string> more = {}) const {
        // The box is joined to its option by an equals sign because it begins with a minus; as an
        // argument of its own it could be taken for another option.
        std::vector<std::string> args = {"find-gages", "--service", service.baseUrl(), "--out", out().string(),
                                         "--bbox=" + box};
        args.insert(args.end(), more.begin(), more.end());
        return durv(args);
    }
    // ASSERT_EQ may only be used in a function that returns void, and it leaves just this
    // function: after a failed control request the test is marked failed but goes on.
    void control(const std::string& body, const std::string& endpoint = "/_control/locations") const {
        ASSERT_EQ(service.fetch("POST", endpoint, body).status, 200) << body;
    }
    // HydroID per site number, as stored.
    std::map<std::string, std::string> hydroIds() const {
        // Both queries sort by OBJECTID, so position i in each is the same row; without the same
        // order, codes and HydroIDs would be paired at random. A HydroCode stored twice would give
        // one entry here, so the tests also check the counts that the program or ogrinfo reports.
        const auto codes = queryColumn(out().string(), "SELECT HydroCode FROM MonitoringPoint ORDER BY OBJECTID");
        const auto ids = queryColumn(out().string(), "SELECT HydroID FROM MonitoringPoint ORDER BY OBJECTID");
        std::map<std::string, std::string> byCode;
        for (std::size_t i = 0; i < codes.size(); ++i) byCode[codes[i]] = ids.at(i);
        return byCode;
    }
    std::set<std::string> siteNumbers() const {
        // This local set hides the out() method, which hydroIds() still uses for the path of the
        // layer.
        std::set<std::string> out;
        for (const auto& [code, id] : hydroIds()) out.insert(code);
        return out;
    }
};

TEST_F(FindGages, ABoxGivesExactlyItsStreamGagesAsALayerGdalReads) {
    const auto r = findGages(kSmallBox);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(siteNumbers(), kSmallBoxGages);
    EXPECT_THAT(r.out, HasSubstr("added"));
    EXPECT_THAT(r.err, HasSubstr("7 added, 0 updated, 0 kept"));

    const auto info = runProgram({"ogrinfo", "-ro", "-so", out().string(), "MonitoringPoint"});
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_THAT(info.out, HasSubstr("Geometry: Point"));
    EXPECT_THAT(info.out, HasSubstr("Feature Count: 7"));
    EXPECT_THAT(info.out, HasSubstr("ID[\"EPSG\",4326]"));
    for (const char* field : {"HydroID: Integer (0.0) UNIQUE", "HydroCode: String", "AgencyCode: String",
                              "Name: String", "SiteType: String", "HUC: String", "State: String", "County: String",
                              "DrainageArea: Real", "Altitude: Real"})
        EXPECT_THAT(info.out, HasSubstr(field));
    // The series fields come only with a series asked for; the test that passes --parameter reads
    // SeriesBegin and SeriesEnd.
    EXPECT_THAT(info.out, ::testing::Not(HasSubstr("SeriesBegin")));
    // The spatial index GDAL keeps.
    EXPECT_EQ(queryValue(out().string(), "SELECT count(*) FROM gpkg_extensions WHERE extension_name = 'gpkg_rtree_index' "
                                         "AND table_name = 'MonitoringPoint'"),
              "1");
    // One index entry for each of the 7 features. The row in gpkg_extensions only declares the
    // index, so an index left empty would get past the check above.
    EXPECT_EQ(queryValue(out().string(), "SELECT count(*) FROM rtree_MonitoringPoint_Shape"), "7");
    // Left in write-ahead log mode, so that a run can read the gages and write its table in it.
    EXPECT_EQ(queryValue(out().string(), "PRAGMA journal_mode"), "wal");
    // Each stored value as the service gave it, the site number without the agency.
    EXPECT_EQ(queryValue(out().string(), "SELECT Name || '|' || AgencyCode || '|' || SiteType || '|' || State || '|' || "
                                         "County || '|' || HUC || '|' || DrainageArea FROM MonitoringPoint WHERE "
                                         "HydroCode = '01638500'"),
              "Potomac River at Point of Rocks MD|USGS|Stream|Maryland|Frederick County|020700080203|9651.0");

    const fs::path validator = "/usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py";
    // GTEST_SKIP leaves the test at once, so the validator has to come last: every check above has
    // run by then, and a failure among them still counts.
    if (!fs::exists(validator)) GTEST_SKIP() << "validate_gpkg.py (python3-gdal) is not installed";
    const auto valid = runProgram({"/usr/bin/python3", validator.string(), out().string()});
    EXPECT_EQ(valid.exitStatus, 0) << valid.out << valid.err;
}

TEST_F(FindGages, ALargerBoxAddsOnlyTheNewGagesAndKeepsEveryHydroId) {
    ASSERT_EQ(findGages(kSmallBox).exitStatus, 0);
    const auto before = hydroIds();
    const auto r = findGages(kLargeBox);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(siteNumbers(), kLargeBoxGages);
    const auto after = hydroIds();
    // at() throws if a gage of the first run is gone, so a lost row fails the test just as a
    // changed HydroID does.
    for (const auto& [code, id] : before) EXPECT_EQ(after.at(code), id) << code;
    std::set<std::string> ids;
    for (const auto& [code, id] : after) ids.insert(id);
    EXPECT_EQ(ids.size(), after.size()) << "a HydroID was given twice";
    EXPECT_THAT(r.err, HasSubstr("6 added, 0 updated, 7 kept"));
    // The pattern takes any number of spaces between the columns, so it doesn't depend on their
    // widths.
    EXPECT_THAT(r.out, ::testing::ContainsRegex("kept +1 +USGS-01638500"));

    // A gage deleted from the layer does not give its HydroID to the next new one.
    const std::string highest = queryValue(out().string(), "SELECT max(HydroID) FROM MonitoringPoint");
    // Without the -ro of the first test, since this statement changes the file.
    const auto deleted = runProgram({"ogrinfo", out().string(), "-sql", "DELETE FROM MonitoringPoint WHERE HydroID = " + highest});
    ASSERT_EQ(deleted.exitStatus, 0) << deleted.err;
    // Twelve must be left. If the deletion had removed nothing, the next run would have no gage to
    // add and the comparison below would say nothing about new HydroIDs.
    ASSERT_EQ(siteNumbers().size(), kLargeBoxGages.size() - 1);
    ASSERT_EQ(findGages(kLargeBox).exitStatus, 0);
    // The deleted gage is the only new one in this run. With HydroIDs 1 to 13 and 13 deleted,
    // taking the largest one present plus one would give 13 again, which is not greater than the
    // old maximum. The values are compared as numbers because as text "9" sorts above "13".
    EXPECT_GT(std::stoi(queryValue(out().string(), "SELECT max(HydroID) FROM MonitoringPoint")), std::stoi(highest));
}

TEST_F(FindGages, ARunOnTheLayerNeedsNoLayerOrFieldOption) {
    // The series by its names, as durv run takes them: discharge, mean.
    ASSERT_EQ(findGages(kLargeBox, {"--parameter", "discharge", "--statistic", "mean", "--from", "1/1/2000", "--to",
                                    "1/31/2000"})
                  .exitStatus,
              0);
    // Only the gages with a daily discharge series in the period, with its first and last day.
    const auto withSeries = siteNumbers();
    // Nine of the thirteen gages in the box; the run below must then give nine groups of rows.
    EXPECT_EQ(withSeries.size(), 9u);
    EXPECT_EQ(withSeries.count("01644000"), 0u);  // no record at the service
    // The dates span the whole series and are not cut to the January that was asked for.
    EXPECT_EQ(queryValue(out().string(), "SELECT SeriesBegin || '/' || SeriesEnd FROM MonitoringPoint WHERE HydroCode = "
                                         "'01646500'"),
              "1998-01-01/2002-12-31");

    // The map and the output database are the same file, so the program reads its gages from the
    // GeoPackage into which it writes DailyFlow. No option names a layer or a field, which leaves
    // the defaults to find them.
    const auto run = durv({"run", "--map", out().string(), "--gdb", out().string(), "--table", "DailyFlow",
                           "--interface", "features", "--service", service.baseUrl(), "--from", "1/1/2000", "--to",
                           "1/31/2000"});
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_THAT(run.err, HasSubstr("gage layer \"MonitoringPoint\" (the dialog's default), site numbers from "
                                   "\"HydroCode\" (the dialog's default), feature IDs from \"HydroID\" (the dialog's "
                                   "default)"));
    // Every gage's January, under its HydroID.
    EXPECT_EQ(queryColumn(out().string(), "SELECT count(*) FROM DailyFlow GROUP BY FeatureID"),
              std::vector<std::string>(9, "31"));
    // The counts above would also be right under made-up feature IDs; this query shows that each
    // one in the table belongs to a gage of the layer.
    EXPECT_EQ(queryValue(out().string(), "SELECT count(*) FROM DailyFlow WHERE FeatureID NOT IN (SELECT HydroID FROM "
                                         "MonitoringPoint)"),
              "0");
}

TEST_F(FindGages, AServiceThatIgnoresTheFiltersDoesNotFillTheLayer) {
    // The two filters are switched off at different control addresses: the box for the locations
    // alone, the site type through the control of the features interface.
    control("ignore=bbox");
    control("ignore=site_type", "/_control/features");
    const auto r = findGages(kSmallBox);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(siteNumbers(), kSmallBoxGages);
    // These two messages prove that the service really sent too much. Without them the test would
    // also pass if the filters had still been working.
    EXPECT_THAT(r.err, HasSubstr("locations outside the area left out"));
    EXPECT_THAT(r.err, HasSubstr("of another site type left out"));
}

TEST_F(FindGages, ALocationWithoutAPointOrAnIdIsSkippedAndCounted) {
    // Three broken locations come on top of the seven good ones. The missing geometry and the line
    // are counted together, as neither has a point, and the missing id is counted apart: 2 and 1
    // below.
    control("broken=nogeometry,noid,line");
    const auto r = findGages(kSmallBox, {"--format", "json"});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(siteNumbers(), kSmallBoxGages);
    // parse() throws on anything but a single JSON document, so this also requires the notes about
    // skipped locations to stay out of standard output.
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["skipped"]["noGeometry"], 2);  // none, and a line
    EXPECT_EQ(doc["skipped"]["noId"], 1);
    EXPECT_EQ(doc["added"], 7);
    EXPECT_EQ(doc["locations"].size(), 7u);
    EXPECT_THAT(r.err, HasSubstr("2 locations without a point geometry skipped"));
}

TEST_F(FindGages, ABusyServiceIsTriedAgainAndAPageThatNeverComesWritesNothing) {
    FaultOptions once;
    // The fault strikes one request and is then used up, so it is set again before the second run.
    once.times = 1;
    service.setFault(ServiceFault::Status503, once);
    // With no retries the single 503 ends the run with status 1, a failed run, as against 2 for a
    // refused command line.
    const auto failed = findGages(kSmallBox, {"--retries", "0"});
    EXPECT_EQ(failed.exitStatus, 1) << failed.err;
    EXPECT_THAT(failed.err, HasSubstr("503 Service Unavailable"));
    EXPECT_THAT(failed.err, HasSubstr("nothing was written"));
    EXPECT_FALSE(fs::exists(out()));

    service.setFault(ServiceFault::Status503, once);
    const auto retried = findGages(kSmallBox, {"--retries", "1"});
    ASSERT_EQ(retried.exitStatus, 0) << retried.err;
    EXPECT_THAT(retried.err, HasSubstr("waiting"));
    EXPECT_EQ(siteNumbers(), kSmallBoxGages);
}

TEST_F(FindGages, TakesAnApiRootWithAPath) {
    const auto r = durv({"find-gages", "--service", service.baseUrl() + "/ogcapi/v0", "--out", out().string(),
                         std::string("--bbox=") + kSmallBox});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(siteNumbers(), kSmallBoxGages);
    // The very first request is already for the items of the collection, with the path of the root
    // kept in front.
    EXPECT_THAT(service.requests().front(), HasSubstr("/ogcapi/v0/collections/monitoring-locations/items?"));
}

TEST_F(FindGages, TheKeyOfAnApiKeyFileReachesTheServiceAndIsNeverShown) {
    const std::string key = "find-KEY-0815";
    const fs::path keyFile = dir.path() / "key.txt";
    // The key is written with a line end, yet the service must receive it without one. The unnamed
    // stream closes at the end of this statement, so the file is complete before the program reads
    // it.
    std::ofstream(keyFile, std::ios::binary) << key << "\n";
    fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write);
    const auto r = findGages(kSmallBox, {"--api-key-file", keyFile.string()});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(siteNumbers(), kSmallBoxGages);
    // With no recorded keys, the next line would compare two empty lists and pass.
    ASSERT_FALSE(service.apiKeys().empty());
    // The expected list is the key repeated once per recorded entry, so a single request without
    // it, on a later page for example, fails.
    EXPECT_EQ(service.apiKeys(), std::vector<std::string>(service.apiKeys().size(), key));
    EXPECT_THAT(r.out + r.err, ::testing::Not(HasSubstr(key)));

    const auto missing = findGages(kSmallBox, {"--api-key-file", (dir.path() / "none.txt").string()});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_THAT(missing.err, HasSubstr("--api-key-file: "));
}

TEST_F(FindGages, ADryRunWritesNothing) {
    const auto r = findGages(kSmallBox, {"--dry-run"});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("would be added"));
    EXPECT_FALSE(fs::exists(out()));
}

TEST_F(FindGages, AnAreaOfMoreThanTenThousandLocationsNeedsYes) {
    control("synthetic=10050");
    const std::vector<std::string> kansas = {"find-gages", "--service", service.baseUrl(), "--out", out().string(),
                                             "--state", "Kansas"};
    const auto refused = durv(kansas);
    EXPECT_EQ(refused.exitStatus, 2) << refused.err;
    EXPECT_THAT(refused.err, HasSubstr("give --yes to write them all, or a smaller area; nothing was written"));
    EXPECT_FALSE(fs::exists(out()));
    // Asked before the second page: the service's count said it.
    EXPECT_EQ(service.requests().size(), 1u);

    // The same command with --yes added, so the consent is what lets the run go on; the other
    // options only shape its output.
    auto all = kansas;
    all.insert(all.end(), {"--yes", "--quiet", "--format", "json"});
    const auto written = durv(all);
    ASSERT_EQ(written.exitStatus, 0) << written.err;
    const auto doc = nlohmann::json::parse(written.out);
    // One location more than the control was told to make up.
    EXPECT_EQ(doc["added"], 10051);
    EXPECT_EQ(doc["pages"], 11);
    // Counting distinct values shows that no HydroID was given twice across the 11 pages.
    EXPECT_EQ(queryValue(out().string(), "SELECT count(DISTINCT HydroID) FROM MonitoringPoint"), "10051");
}

struct AreaCase {
    const char* name;
    std::vector<std::string> args;
    std::set<std::string> siteNumbers;
};
// GoogleTest finds this by argument type, so it has to stay in the namespace of AreaCase. The
// suite sets no name generator, which leaves its tests numbered; the name printed here tells which
// case failed.
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

// FindGages is already a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class FindGagesArea : public FindGages, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(FindGagesArea, GivesTheLocationsOfTheAreaAndSiteType) {
    // The command is put together here because findGages always passes a box, and a box next to
    // --huc or --state would be refused as two areas.
    std::vector<std::string> args = {"find-gages", "--service", service.baseUrl(), "--out", out().string()};
    for (const auto& a : GetParam().args) args.push_back(a);
    const auto r = durv(args);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(siteNumbers(), GetParam().siteNumbers);
}

// Cases without --site-type expect stream gages only. The unit 02070008 matches by its leading
// digits: 01638500 lies in 020700080203. In the box, "any" gives the seven stream gages and four
// more locations, of which two are wells. One of these, 01638480, has eight digits like a stream
// gage, so the type can't be told from the length of the number.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindGagesArea,
    ::testing::Values(
        AreaCase{"AnEightDigitUnitFindsItsTwelveDigitOnes",
                 {"--huc", "02070008"},
                 {"01646500", "01638500", "01644000", "01645000"}},
        AreaCase{"AState", {"--state", "West Virginia"}, {"01636500", "01610000", "01608500"}},
        AreaCase{"EveryTypeInTheBox",
                 {"--bbox=-78.5,38.9,-77.5,39.5", "--site-type", "any"},
                 {"01638500", "01636500", "01631000", "01634000", "01619500", "01644000", "016345000",
                  "391530077350001", "390805077432201", "01636690", "01638480"}},
        AreaCase{"TheWellsInTheBox",
                 {"--bbox=-78.5,38.9,-77.5,39.5", "--site-type", "well"},
                 {"391530077350001", "01638480"}}));

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// Not derived from FindGages, as no service is needed for a command line that is refused before
// any request.
class FindGagesUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(FindGagesUsage, IsRefusedBeforeAnyRequest) {
    TempDir dir;
    std::vector<std::string> args = {DURV_PROGRAM, "find-gages", "--service", "http://127.0.0.1:9", "--out",
                                     (dir.path() / "a.gpkg").string()};
    for (const auto& a : GetParam().args) args.push_back(a);
    const auto r = runProgram(args);
    // Status 2 marks a refused command line. A run that got as far as a failing request would end
    // with 1, as in the 503 test.
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "a.gpkg"));
}

// Each case breaks one rule and is matched by a part of its message. The box the wrong way round
// has -77 as its minimum longitude and -78 as its maximum; the one beyond the globe starts at
// -200, below the limit of -180. No area and two areas share one message, since exactly one is
// required.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindGagesUsage,
    ::testing::Values(UsageCase{"NoArea", {}, "give exactly one area"},
                      UsageCase{"TwoAreas", {"--huc", "0207", "--state", "Maryland"}, "give exactly one area"},
                      UsageCase{"ABoxOfThreeNumbers", {"--bbox", "1,2,3"}, "--bbox: a bounding box takes four numbers"},
                      UsageCase{"ABoxTheWrongWayRound", {"--bbox=-77,39,-78,40"}, "minimum is above its maximum"},
                      UsageCase{"ABoxBeyondTheGlobe", {"--bbox=-200,39,-78,40"}, "WGS 84 degrees"},
                      UsageCase{"AHucOfLetters", {"--huc", "02a7"}, "--huc: \"02a7\" is not a hydrologic unit code"},
                      UsageCase{"AnUnknownSiteType", {"--state", "Maryland", "--site-type", "river"},
                                "--site-type: unknown site type \"river\""},
                      UsageCase{"APeriodWithoutASeries", {"--state", "Maryland", "--from", "1/1/2000"},
                                "give --parameter CODE with them"},
                      UsageCase{"AParameterNameNotOfTheLists", {"--state", "Maryland", "--parameter", "flow"},
                                "--parameter: \"flow\" is neither a code of digits"},
                      UsageCase{"ADayNotOfTheCalendar",
                                {"--state", "Maryland", "--parameter", "00060", "--to", "2/30/2001"},
                                "--to: \"2/30/2001\" is not a day of the calendar"}));

}  // namespace
}  // namespace durv::test
