// DURV_Runs: every run that got past its dialogs leaves one row saying what it was asked and
// what it did, in an attribute table that GDAL lists; the service address is kept without
// anything secret; an update run proposes the type identifier its table was written with.
#include <gdal.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include <sstream>

#include "cli/run_program.h"
#include "command/run_record.h"
#include "run_fixture.h"

namespace durv::test {
namespace {

using ::testing::ElementsAre;

class RunRecordTest : public RunTest, protected InProcessDurv {
protected:
    RunRecordTest() {
        for (const char* site : {"01646500", "01638500"}) writePage(pages(), site, 5);
        writeGageLayer(options.map, {{std::string("01646500"), 2001}, {std::string("01638500"), 2002},
                                     {std::string("01699999"), 2003}});
    }
    cli::RunOutcome run() { return runDurv(options); }
    std::string column(const std::string& name) {
        const auto values = queryColumn(gdbPath(), "SELECT " + name + " FROM DURV_Runs ORDER BY OBJECTID");
        return values.empty() ? "<none>" : values.back();
    }
};

TEST_F(RunRecordTest, ARunLeavesOneRowOfWhatItWasAskedAndDid) {
    options.select = "HydroID >= 2002";
    ASSERT_EQ(run(), cli::RunOutcome::Warning) << err.str();
    EXPECT_EQ(countRows(gdbPath(), "DURV_Runs"), 1);
    EXPECT_THAT(column("RunTime"), ::testing::MatchesRegex("20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-9:]+Z"));
    EXPECT_EQ(column("DurvVersion"), DURV_VERSION);
    EXPECT_EQ(column("Service"), service->baseUrl());
    EXPECT_EQ(column("Interface"), "rdb");
    EXPECT_EQ(column("PeriodBegin"), "2000-01-01");
    EXPECT_EQ(column("PeriodEnd"), "2000-12-31");
    EXPECT_EQ(column("LayerSource"), options.map);
    EXPECT_EQ(column("LayerName"), "Gages");
    EXPECT_EQ(column("SiteField") + "," + column("IDField"), "GageID,HydroID");
    EXPECT_EQ(column("Selection"), "2,3");
    EXPECT_EQ(column("TargetTable"), "DailyFlow");
    EXPECT_EQ(column("TableFields"), "FeatureID,TSTypeID,TSDateTime,TSValue");
    EXPECT_EQ(column("TSTypeID"), "0");
    EXPECT_EQ(column("UpdateRun"), "0");
    EXPECT_EQ(column("GagesVisited") + "/" + column("GagesWritten") + "/" + column("GagesFailed"), "2/1/1");
    EXPECT_EQ(column("RowsAdded") + "/" + column("RowsReplaced"), "5/0");
    EXPECT_EQ(column("Outcome") + "/" + column("ExitStatus"), "warning/3");
    EXPECT_EQ(column("ParameterCode") + "/" + column("StatisticCode"), "00060/00003");

    options.update = true;
    options.select.reset();
    ASSERT_EQ(run(), cli::RunOutcome::Warning) << err.str();
    EXPECT_EQ(countRows(gdbPath(), "DURV_Runs"), 2);
    EXPECT_EQ(column("UpdateRun"), "1");
    EXPECT_EQ(column("Selection"), "");
    EXPECT_EQ(column("RowsAdded"), "5");
    // The columns have the types of what they hold: an instant, whole numbers.
    EXPECT_THAT(queryColumn(gdbPath(), "SELECT name || ' ' || type FROM pragma_table_info('DURV_Runs') "
                                       "WHERE name IN ('RunTime', 'RowsAdded', 'RowsReplaced') ORDER BY cid"),
                ElementsAre("RunTime DATETIME", "RowsAdded MEDIUMINT", "RowsReplaced MEDIUMINT"));
    EXPECT_EQ(queryValue(gdbPath(), "SELECT group_concat(DISTINCT typeof(RowsAdded) || typeof(RowsReplaced)) FROM DURV_Runs"),
              "integerinteger");

    // An attribute table of the GeoPackage, which GDAL opens and lists.
    EXPECT_THAT(queryColumn(gdbPath(), "SELECT data_type FROM gpkg_contents WHERE table_name = 'DURV_Runs'"),
                ElementsAre("attributes"));
    GDALAllRegister();
    const char* drivers[] = {"GPKG", nullptr};
    GDALDatasetH ds = GDALOpenEx(gdbPath().c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr);
    ASSERT_NE(ds, nullptr);
    OGRLayerH layer = GDALDatasetGetLayerByName(ds, "DURV_Runs");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(OGR_L_GetFeatureCount(layer, TRUE), 2);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    EXPECT_GE(OGR_FD_GetFieldIndex(definition, "RowsReplaced"), 0);
    const auto typeOf = [&](const char* name) {
        const int index = OGR_FD_GetFieldIndex(definition, name);
        return index < 0 ? -1 : static_cast<int>(OGR_Fld_GetType(OGR_FD_GetFieldDefn(definition, index)));
    };
    EXPECT_EQ(typeOf("RunTime"), OFTDateTime);
    EXPECT_EQ(typeOf("RowsAdded"), OFTInteger);
    GDALClose(ds);
}

TEST_F(RunRecordTest, AnUpdateProposesTheTypeItsTableWasWrittenWith) {
    // The first run files its data under 5 in a TSType table; without the record, the update's
    // question would propose 1, the smallest free identifier.
    {
        auto workspace = newAccessWorkspaceFactory()->create(tmp.path().string(), "Potomac");
        Fields f;
        for (const char* name : {"TSTypeID", "IsRegular", "TSInterval", "DataType", "Origin"})
            f.addField({name, FieldType::Integer, {}, 0});
        f.addField({"Variable", FieldType::String, {}, 0});
        f.addField({"Units", FieldType::String, {}, 0});
        workspace->createTable("TSType", f);
    }
    options.select = "HydroID = 2001";
    options.tsType = "5";
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    options.tsType.reset();  // the update takes the proposal
    options.update = true;
    writePage(pages(), "01646500", 7);
    ASSERT_EQ(run(), cli::RunOutcome::Success) << err.str();
    EXPECT_THAT(queryColumn(gdbPath(), "SELECT DISTINCT TSTypeID FROM DailyFlow"), ElementsAre("5"));
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 7);
}

TEST(RunRecordSeries, ARecordWithoutCodesAskedForDischargeAndUnknownCodesAreNoSeries) {
    RunRecord r;
    EXPECT_EQ(recordedSeries(r), SeriesChoice{});
    r.parameterCode = "00065";
    r.statisticCode = "00003";
    EXPECT_EQ(recordedSeries(r), seriesFor("gage-height", "mean"));
    r.parameterCode = "99999";
    EXPECT_FALSE(recordedSeries(r));
    // The continuous record: its parameter, no statistic.
    r.parameterCode = "00060";
    r.statisticCode.clear();
    EXPECT_EQ(recordedSeries(r), continuousSeriesFor("00060"));
    r.parameterCode = "99999";
    EXPECT_FALSE(recordedSeries(r));
}

TEST_F(RunRecordTest, ARecordOfRunsWithoutSeriesFieldsTakesDischargeRunsOnly) {
    // DURV_Runs as an older DURV made it: no ParameterCode or StatisticCode.
    auto workspace = newAccessWorkspaceFactory()->create(tmp.path().string(), "Potomac");
    Fields f;
    f.addField({"OBJECTID", FieldType::OID, "OBJECTID", 0});
    for (const char* name : {"RunTime", "TargetTable"}) f.addField({name, FieldType::String, {}, 0});
    workspace->createTable(kRunsTable, f);
    RunRecord r;
    r.table = "DailyFlow";
    appendRunRecord(*workspace, r);
    r.parameterCode = "00065";
    r.statisticCode = "00003";
    try {
        appendRunRecord(*workspace, r);
        ADD_FAILURE() << "a gage height run was recorded where it would be repeated as discharge";
    } catch (const HostError& e) {
        EXPECT_THAT(e.description(), ::testing::HasSubstr("has no ParameterCode and StatisticCode fields"));
    }
    EXPECT_EQ(countRows(gdbPath(), "DURV_Runs"), 1);
}

TEST_F(RunRecordTest, AnOlderRecordOfRunsKeepsItsTypesAndIsReadAndAppendedTo) {
    // DURV_Runs as the version before made it: RunTime as text, the row counts as reals, and a
    // run it recorded.
    {
        auto workspace = newAccessWorkspaceFactory()->create(tmp.path().string(), "Potomac");
        Fields f;
        f.addField({"OBJECTID", FieldType::OID, "OBJECTID", 0});
        for (const char* name : {"RunTime", "TargetTable", "Outcome", "ParameterCode", "StatisticCode"})
            f.addField({name, FieldType::String, {}, 0});
        for (const char* name : {"TSTypeID", "GagesWritten"}) f.addField({name, FieldType::Integer, {}, 0});
        for (const char* name : {"RowsAdded", "RowsReplaced"}) f.addField({name, FieldType::Double, {}, 0});
        workspace->createTable(kRunsTable, f);
    }
    queryValue(gdbPath(),
               "INSERT INTO DURV_Runs (RunTime, TargetTable, Outcome, TSTypeID, GagesWritten, RowsAdded, RowsReplaced) "
               "VALUES ('2026-05-04T03:02:01Z', 'DailyFlow', 'success', 0, 2, 12.0, 1.0)",
               SqliteAccess::ReadWrite);
    const auto declared = [&] {
        return queryColumn(gdbPath(), "SELECT name || ' ' || type FROM pragma_table_info('DURV_Runs') ORDER BY cid");
    };
    const auto before = declared();

    options.select = "HydroID >= 2002";
    ASSERT_EQ(run(), cli::RunOutcome::Warning) << err.str();
    EXPECT_EQ(declared(), before);  // never rewritten
    EXPECT_EQ(countRows(gdbPath(), "DURV_Runs"), 2);
    EXPECT_EQ(column("RowsAdded") + "/" + column("RowsReplaced"), "5.0/0.0");
    EXPECT_THAT(column("RunTime"), ::testing::MatchesRegex("20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-9:]+Z"));

    // Both rows read as the new table's rows are read.
    auto workspace = newAccessWorkspaceFactory()->openFromFile(gdbPath());
    const auto runs = lastRunOfEachSeries(*workspace, "DailyFlow");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].rowsAdded, 5);
    EXPECT_EQ(runs[0].when, column("RunTime"));
    queryValue(gdbPath(), "DELETE FROM DURV_Runs WHERE OBJECTID > 1", SqliteAccess::ReadWrite);
    const auto first = lastRunInto(*workspace, "DailyFlow");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->when, "2026-05-04T03:02:01Z");
    EXPECT_EQ(first->rowsAdded, 12);
    EXPECT_EQ(first->rowsReplaced, 1);
    EXPECT_EQ(first->gagesWritten, 2);
}

TEST(RunRecordAddress, KeepsNoUserInformationQueryOrFragment) {
    EXPECT_EQ(addressWithoutSecrets("http://127.0.0.1:8080"), "http://127.0.0.1:8080");
    EXPECT_EQ(addressWithoutSecrets("https://user:secret@waterdata.example.org/nwis?api_key=abc#x"),
              "https://waterdata.example.org/nwis");
    EXPECT_EQ(addressWithoutSecrets("https://host/path@v2"), "https://host/path@v2");
}

}  // namespace
}  // namespace durv::test
