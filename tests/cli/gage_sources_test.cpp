// `durv run` with gage layers from GDAL sources other than a GeoPackage, made with ogr2ogr or
// by hand inside the test: a zipped shapefile through /vsizip/, a CSV of X/Y columns opened
// with --oo, a KML file (a layer of unknown geometry type whose features are all points), and
// a layer of mixed geometries that is refused with the reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/run_program.h"
#include "run_fixture.h"
#include "support/child_process.h"
#include "support/foreign_geopackage.h"
#include "support/sqlite_query.h"

namespace durv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class GageSource : public RunTest, protected InProcessDurv {
protected:
    GageSource() {
        for (const char* site : {"01646500", "01638500"}) writePage(pages(), site, 3);
        writeGageLayer(gpkg(), {{std::string("01646500"), 2001}, {std::string("01638500"), 2002}});
    }
    std::string gpkg() const { return tmp.file("source.gpkg"); }
    void ogr2ogr(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"ogr2ogr"};
        argv.insert(argv.end(), args.begin(), args.end());
        const ToolResult r = runTool(argv);
        ASSERT_EQ(r.status, 0) << r.output;
    }
    cli::RunOutcome run() { return runDurv(options); }
    std::vector<long long> storedFeatureIds() const { return storedFeatureIds(gdbPath()); }
    std::vector<long long> storedFeatureIds(const std::string& gdb) const {
        std::vector<long long> ids;
        for (const auto& row : readRows(gdb, "DailyFlow"))
            if (ids.empty() || ids.back() != row.featureId) ids.push_back(row.featureId);
        return ids;
    }
};

TEST_F(GageSource, AZippedShapefileOpensThroughItsVirtualPath) {
    ogr2ogr({"-f", "ESRI Shapefile", tmp.file("made.shp.zip"), gpkg(), "Gages"});
    std::filesystem::rename(tmp.file("made.shp.zip"), tmp.file("gages.zip"));
    options.map = "/vsizip/" + tmp.file("gages.zip");
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 6);
    EXPECT_THAT(storedFeatureIds(), ElementsAre(2001, 2002));
    // The layer and fields used, and that they are the dialog's defaults.
    EXPECT_THAT(err.str(), HasSubstr("durv: gage layer \"Gages\" (the dialog's default), site numbers from \"GageID\" "
                                     "(the dialog's default), feature IDs from \"HydroID\" (the dialog's default); "
                                     "--layer, --site-field and --id-field choose others\n"));

    options.map = "/vsizip/" + tmp.file("missing.zip");
    EXPECT_THROW(run(), cli::UsageError);
}

TEST_F(GageSource, ACsvWithXAndYColumnsOpensWithOpenOptionsAndSkipsABlankSiteNumber) {
    options.map = tmp.file("stations.csv");
    std::ofstream(options.map) << "lon,lat,GageID,HydroID\n"
                                  "-77.1,39.0,01646500,2001\n"
                                  "-77.2,39.1,  ,2005\n"  // no site number: skipped, not sent as 00000000
                                  "-77.3,39.2,01638500,2002\n";
    // Without the options the CSV has no geometry: no gage layer to offer.
    EXPECT_EQ(run(), cli::RunOutcome::Refused);
    EXPECT_THAT(err.str(), HasSubstr("durv: --map: the map has no point layer of gages the dialog can offer"));
    EXPECT_THAT(err.str(), HasSubstr("a CSV file's rows become points with GDAL's open options for its coordinate "
                                     "columns, e.g. --oo X_POSSIBLE_NAMES=lon --oo Y_POSSIBLE_NAMES=lat"));

    // The listings open it as the run does, with the same options.
    const ProgramResult plain = runProgram(durvCommand({"layers", options.map}));
    EXPECT_THAT(plain.out, HasSubstr("no: "));
    const ProgramResult layers =
        runProgram(durvCommand({"layers", options.map, "--oo", "X_POSSIBLE_NAMES=lon", "--oo=Y_POSSIBLE_NAMES=lat"}));
    EXPECT_EQ(layers.exitStatus, 0) << layers.err;
    EXPECT_THAT(layers.out, HasSubstr("point"));
    EXPECT_THAT(layers.out, HasSubstr("yes, preselected"));
    const ProgramResult gages = runProgram(durvCommand({"gages", options.map, "--site-field", "GageID", "--oo",
                                                        "X_POSSIBLE_NAMES=lon", "--oo", "Y_POSSIBLE_NAMES=lat"}));
    EXPECT_EQ(gages.exitStatus, 0) << gages.err;
    EXPECT_THAT(gages.out, HasSubstr("01638500"));
    EXPECT_EQ(runProgram(durvCommand({"fields", options.map, "--oo", "lon"})).exitStatus, 2);

    options.openOptions = {"X_POSSIBLE_NAMES=lon", "Y_POSSIBLE_NAMES=lat"};
    options.siteField = "GageID";
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_THAT(storedFeatureIds(), ElementsAre(2001, 2002));
    EXPECT_THAT(requestedSites(), ElementsAre("01646500", "01638500"));
    EXPECT_THAT(err.str(), HasSubstr("gage 2/3: skipped, no site number or feature ID\n"));
    EXPECT_THAT(err.str(), HasSubstr("site numbers from \"GageID\" (from --site-field)"));
}

TEST_F(GageSource, AKmlLayerOfUnknownGeometryTypeWhoseFeaturesArePointsIsAGageLayer) {
    options.map = tmp.file("gages.kml");
    ogr2ogr({"-f", "KML", options.map, gpkg(), "Gages"});
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_THAT(storedFeatureIds(), ElementsAre(2001, 2002));
    EXPECT_THAT(err.str(), Not(HasSubstr("Warning")));
}

TEST_F(GageSource, ALayerWithAMultipointIsRefusedSayingWhy) {
    options.map = tmp.file("mixed.geojson");
    std::ofstream(options.map)
        << R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"GageID": "01646500", "HydroID": 2001},
 "geometry": {"type": "Point", "coordinates": [-77.1, 39.0]}},
{"type": "Feature", "properties": {"GageID": "01638500", "HydroID": 2002},
 "geometry": {"type": "MultiPoint", "coordinates": [[-77.2, 39.1], [-77.3, 39.2]]}}]})";
    EXPECT_EQ(run(), cli::RunOutcome::Refused);
    EXPECT_THAT(err.str(), HasSubstr("durv: --map: the map has no point layer of gages the dialog can offer; the map "
                                     "has \"mixed\" (not only points, or no features to tell)"));
    EXPECT_THAT(requestedSites(), ::testing::IsEmpty());
}

TEST_F(GageSource, AGeoPackageInRollbackJournalModeIsBothTheGageLayerAndTheGeodatabase) {
    // The cursor over the gage layer must not hold the file's read lock while the run writes
    // its table into the same file (in write-ahead log mode the lock would not show).
    ASSERT_EQ(queryValue(gpkg(), "PRAGMA journal_mode=DELETE", SqliteAccess::ReadWrite), "delete");
    options.map = gpkg();
    options.gdb = gpkg();
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(countRows(gpkg(), "DailyFlow"), 6);
    EXPECT_THAT(storedFeatureIds(gpkg()), ElementsAre(2001, 2002));
    EXPECT_EQ(queryValue(gpkg(), "PRAGMA journal_mode"), "delete");
}

}  // namespace
}  // namespace durv::test
