// `durv run` into geodatabases that other tools made: GDAL's API in every GeoPackage version,
// with and without the optional tables, other layers and extensions; ogr2ogr; plain SQL with
// the two required tables only; WAL journal mode. Each takes the same rows as a new one,
// keeps all it held, and passes GDAL's GeoPackage validator after the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "cli/run_program.h"
#include "run_fixture.h"
#include "support/foreign_geopackage.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct ForeignCase {
    const char* name;
    std::function<void(const std::string& path)> make;  // none: the run creates the geodatabase
    std::set<std::string> maintained;                    // tables another tool's triggers keep current
};

void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name; }

// GDAL keeps the feature counts of its tables in gpkg_ogr_contents by triggers.
const std::set<std::string> kGdalCounts = {"gpkg_ogr_contents"};

// A GDAL-made file, changed from GDAL's defaults by `change`.
std::function<void(const std::string&)> gdal(const std::function<void(GdalGeoPackage&)>& change = {}) {
    GdalGeoPackage what;
    if (change) change(what);
    return [what](const std::string& path) { makeWithGdal(path, what); };
}

class ForeignGeodatabase : public RunTest, protected InProcessDurv, public ::testing::WithParamInterface<ForeignCase> {
protected:
    ForeignGeodatabase() {
        for (const char* site : {"01646500", "01638500"}) writePage(pages(), site, 3);
        writeGageLayer(options.map, {{std::string("01646500"), 2001}, {std::string("01638500"), 2002}});
    }
    cli::RunOutcome run() { return runDurv(options); }
};

std::vector<StoredRow> expectedRows(long long typeId) {
    std::vector<StoredRow> rows;
    for (long long id : {2001, 2002})
        for (int day = 0; day < 3; ++day)
            rows.push_back({id, typeId, "2000-01-0" + std::to_string(day + 1), 100.0 + day});
    return rows;
}

TEST_P(ForeignGeodatabase, TakesTheRunsRowsKeepsItsOwnAndStaysValid) {
    const auto& c = GetParam();
    FileSnapshot before;
    if (c.make) {
        c.make(gdbPath());
        ASSERT_EQ(geoPackageFindings(gdbPath()), "") << "the file as the other tool made it";
        before = snapshotOf(gdbPath());
    }
    // A file with a type table registers the run's type as 2, the smallest free one.
    const long long typeId = c.make ? 2 : 0;

    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(readRows(gdbPath(), "DailyFlow"), expectedRows(typeId));
    EXPECT_EQ(missingFrom(before, snapshotOf(gdbPath()), c.maintained), "");
    EXPECT_EQ(geoPackageFindings(gdbPath()), "");
    EXPECT_THAT(err.str(), Not(HasSubstr("Warning")));
    // GDAL opens the result and lists the table the run wrote, whatever the file held before.
    const ToolResult listed = runTool({"ogrinfo", "-ro", "-so", gdbPath(), "DailyFlow"});
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_THAT(listed.output, HasSubstr("Feature Count: 6"));

    // A second run appends, taking over the type the first one registered.
    if (c.make) options.tsType = "2";
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    auto twice = expectedRows(typeId);
    const auto again = expectedRows(typeId);
    twice.insert(twice.end(), again.begin(), again.end());
    EXPECT_EQ(readRows(gdbPath(), "DailyFlow"), twice);
    if (c.make) {
        EXPECT_EQ(countRows(gdbPath(), "TSType"), 2);
    }
    EXPECT_EQ(geoPackageFindings(gdbPath()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Makers, ForeignGeodatabase,
    ::testing::Values(
        ForeignCase{"New", nullptr, {}},
        ForeignCase{"Gdal", gdal(), kGdalCounts},
        ForeignCase{"GdalVersion1_0", gdal([](GdalGeoPackage& g) { g.version = "1.0"; }), kGdalCounts},
        ForeignCase{"GdalVersion1_1", gdal([](GdalGeoPackage& g) { g.version = "1.1"; }), kGdalCounts},
        ForeignCase{"GdalVersion1_2", gdal([](GdalGeoPackage& g) { g.version = "1.2"; }), kGdalCounts},
        ForeignCase{"GdalVersion1_3", gdal([](GdalGeoPackage& g) { g.version = "1.3"; }), kGdalCounts},
        ForeignCase{"GdalWithAliasesMetadataAndRelation",
                    gdal([](GdalGeoPackage& g) { g.dataColumns = g.metadata = g.relation = true; }), kGdalCounts},
        ForeignCase{"GdalInWalMode", gdal([](GdalGeoPackage& g) { g.wal = true; }), kGdalCounts},
        ForeignCase{"Ogr2ogr", [](const std::string& path) { makeWithOgr2ogr(path); }, kGdalCounts},
        ForeignCase{"SqliteRequiredTablesOnly", [](const std::string& path) { makeWithSqlite(path); }, {}},
        ForeignCase{"SqliteInWalMode", [](const std::string& path) { makeWithSqlite(path, true); }, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// The geodatabase under the GeoPackage's standard name (or .mdb in capitals): created and
// appended to under the name typed, and GDAL opens the new file without a warning.
class GeodatabaseName : public ForeignGeodatabase {};

TEST_F(GeodatabaseName, GpkgAndCapitalisedNamesAreCreatedAndAppendedToUnderTheirOwnName) {
    for (const char* name : {"Hydro.gpkg", "Hydro.GPKG", "Hydro.MDB"}) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(tmp.path() / "out");
        std::filesystem::create_directory(tmp.path() / "out");
        options.gdb = (tmp.path() / "out" / name).string();
        options.tsType.reset();
        ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
        ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
        auto rows = expectedRows(0);
        const auto again = expectedRows(0);
        rows.insert(rows.end(), again.begin(), again.end());
        EXPECT_EQ(readRows(options.gdb, "DailyFlow"), rows);
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path() / "out"))
            files.push_back(entry.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{name});
    }
    // A GDAL-made one with a type table: the run registers its type there.
    options.gdb = tmp.file("Made.gpkg");
    makeWithGdal(options.gdb, {});
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(readRows(options.gdb, "DailyFlow"), expectedRows(2));
    const ToolResult info = runTool({"ogrinfo", "-ro", "-so", options.gdb, "DailyFlow"});
    EXPECT_EQ(info.status, 0);
    EXPECT_THAT(info.output, Not(HasSubstr("Warning")));
    EXPECT_THAT(info.output, HasSubstr("Feature Count: 6"));
}

}  // namespace
}  // namespace durv::test
