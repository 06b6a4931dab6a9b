// The retrieval run end to end: a GeoPackage gage layer, the local test service, real
// geodatabase files, and the command line's scripted user with the tests' changes.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "dialogs/frmDURVLayers.h"
#include "gis/filesystem.h"
#include "gis/modUtilsGeneral.h"
#include "retrieval/frmSplash.h"
#include "run_fixture.h"
#include "runstate/modGlobals.h"
#include "toolkit/control.h"

namespace durv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Thirty days keep each page inside January 2000, so the last stored date is 2000-01-30 and row
// counts are multiples of 30.
constexpr int kDays = 30;

// Feature IDs run from 2001 in list order. The site numbers are held as text, which suits the
// default text GageID field.
std::vector<GageRow> gages(std::initializer_list<const char*> sites) {
    std::vector<GageRow> rows;
    int id = 2001;
    for (const char* s : sites) rows.push_back({std::string(s), id++});
    return rows;
}

// The contents view the table of contents shows.
std::string currentView(IApplication& app) {
    auto doc = app.document();
    return doc->contentsViewName(doc->currentContentsView());
}

int standaloneTables(IApplication& app) { return app.document()->focusMap()->standaloneTableCount(); }

class RetrievalRun : public RunTest {
protected:
    // A site left out here has no page, and its gage then counts as a failed download.
    void writePages(std::initializer_list<const char*> sites) {
        for (const char* s : sites) writePage(pages(), s, kDays);
    }
    // The table of contents starts on "Display", so the clean-up's turn to "Source" shows.
    void startOnDisplayView() {
        // The earlier beforeClick is copied into the closure before the assignment, so the new
        // function calls the old one and not itself. A test with its own beforeClick must set it
        // first, because a later assignment would drop this one.
        beforeClick = [prev = beforeClick](IApplication& a) {
            if (prev) prev(a);
            a.document()->setCurrentContentsView(0);
        };
    }
};

// Ten features carry sites 01646000 to 01646090 in steps of 10 and IDs 3001 to 3010. Positions 2,
// 5 and 8 are selected, which gives 01646020, 01646050 and 01646080 with IDs 3003, 3006 and 3009.
TEST_F(RetrievalRun, VisitsOnlyTheSelectedFeatures) {
    std::vector<GageRow> rows;
    for (int i = 0; i < 10; ++i) {
        const std::string site = "0164" + std::to_string(6000 + i * 10);
        writePage(pages(), site, kDays);
        rows.push_back({site, 3001 + i});
    }
    writeGageLayer(options.map, rows);
    beforeClick = [](IApplication& a) {
        // A failed ASSERT leaves only this lambda, so the command would still be clicked, with
        // nothing selected.
        auto layer = std::dynamic_pointer_cast<IFeatureLayer>(a.document()->focusMap()->layer(0));
        ASSERT_TRUE(layer);
        std::vector<std::int64_t> ids;
        auto cursor = layer->featureClass()->search();
        int position = 0;
        while (auto row = cursor->nextRow()) {
            // The object IDs are taken from the rows themselves, so the test does not depend on
            // how the GeoPackage numbers its features.
            if (position == 2 || position == 5 || position == 8) ids.push_back(row->oid());
            ++position;
        }
        layer->selectionSet().select(ids);
    };
    runCommand();
    EXPECT_THAT(requestedSites(), ElementsAre("01646020", "01646050", "01646080"));
    const auto stored = readRows(gdbPath(), "DailyFlow");
    ASSERT_EQ(stored.size(), 3u * kDays);
    // Rows come back in the order they were written: the first is day 0 of feature 3003 with value
    // 100, the last is day 29 of feature 3009 with value 129.
    EXPECT_EQ(stored.front(), (StoredRow{3003, 0, "2000-01-01", 100}));
    EXPECT_EQ(stored.back(), (StoredRow{3009, 0, "2000-01-30", 100 + kDays - 1}));
    ASSERT_TRUE(observer.report);
    EXPECT_EQ(observer.report->kind, ReportCase::Success);
}

// As a number, 1638500 has lost its leading zero and must be filled to eight digits again, while
// the nine digits of 123456789 must pass unchanged.
TEST_F(RetrievalRun, ZeroFillsShortSiteNumbersAndKeepsLongOnes) {
    writePages({"01638500", "123456789"});
    writeGageLayer(options.map, {{1638500LL, 1}, {123456789LL, 2}}, SiteFieldType::Integer);
    runCommand();
    EXPECT_THAT(requestedSites(), ElementsAre("01638500", "123456789"));
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 2 * kDays);
}

// The second feature lacks the feature ID and the third lacks the site number. Neither may reach
// the service, and the features after them must still be visited.
TEST_F(RetrievalRun, SkipsFeaturesWithoutFeatureIdOrSiteNumber) {
    writePages({"01646500", "01638500", "01636500"});
    writeGageLayer(options.map, {{std::string("01646500"), 1},
                                 {std::string("01638500"), std::nullopt},
                                 {std::monostate{}, 3},
                                 {std::string("01636500"), 4}});
    runCommand();
    EXPECT_THAT(requestedSites(), ElementsAre("01646500", "01636500"));
    ASSERT_TRUE(observer.report);
    EXPECT_EQ(observer.report->kind, ReportCase::Success);  // skipped features are not failures
    // The observer hears of skipped gages too, in visiting order, so index 1 is the feature
    // without an ID.
    EXPECT_EQ(observer.gages.at(1).outcome, GageOutcome::Skipped);
}

// A repeated site number is downloaded again for its second feature. Rows 0 to 29 then belong to
// feature 7 and rows 30 to 59 to feature 8.
TEST_F(RetrievalRun, WritesBothFeaturesOfTheSameSite) {
    writePages({"01646500"});
    writeGageLayer(options.map, {{std::string("01646500"), 7}, {std::string("01646500"), 8}});
    runCommand();
    EXPECT_THAT(requestedSites(), ElementsAre("01646500", "01646500"));
    const auto stored = readRows(gdbPath(), "DailyFlow");
    ASSERT_EQ(stored.size(), 2u * kDays);
    EXPECT_EQ(stored[0].featureId, 7);
    EXPECT_EQ(stored[kDays].featureId, 8);
}

// The old temporary file and the "Display" view act as markers: the clean-up would delete the one
// and change the other, so both must be as they were after the run.
TEST_F(RetrievalRun, AnEmptyGageLayerEndsWithItsMessageAndNoCleanUp) {
    writeGageLayer(options.map, {});
    { std::ofstream(tempPageFile()) << "left from before"; }
    startOnDisplayView();
    runCommand();
    EXPECT_THAT(messages(), ElementsAre("No records found|No records found in Gages, exiting"));
    EXPECT_THAT(requestedSites(), IsEmpty());
    EXPECT_FALSE(observer.report);
    EXPECT_TRUE(std::filesystem::exists(tempPageFile()));
    EXPECT_EQ(currentView(*app), "Display");
}

TEST_F(RetrievalRun, CancelInTheFirstDialogTouchesNothing) {
    writePages({"01646500"});
    writeGageLayer(options.map, gages({"01646500"}));
    { std::ofstream(tempPageFile()) << "left from before"; }
    // The global gets a known value beforehand, so that any change made by the cancelled dialog
    // would show.
    g_strLayers = {"Earlier"};
    startOnDisplayView();
    // runCommand calls script after it has installed the standard answers, so this handler takes
    // the place of the one for the layer dialog.
    script = [this] {
        toolkit.onForm<frmDURVLayers>([](frmDURVLayers& f) { f.cmdCancel.userClick(); });
    };
    runCommand();
    EXPECT_THAT(requestedSites(), IsEmpty());
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_TRUE(std::filesystem::exists(tempPageFile()));
    EXPECT_FALSE(std::filesystem::exists(gdbPath()));
    EXPECT_EQ(currentView(*app), "Display");  // no clean-up
    EXPECT_THAT(g_strLayers, ElementsAre("Earlier"));
}

// Cancelling all gages keeps the rows already written but ends the run without a report and
// without adding the table to the map. Unlike a cancel in the first dialog, it still runs the
// clean-up.
TEST_F(RetrievalRun, CancelAllGagesOnTheThirdKeepsTheFirstTwo) {
    writePages({"01646500", "01638500", "01636500", "01631000"});
    writeGageLayer(options.map, gages({"01646500", "01638500", "01636500", "01631000"}));
    startOnDisplayView();
    int shown = 0;
    script = [this, &shown] {
        toolkit.onForm<frmSplash>([this, &shown](frmSplash& f) {
            if (++shown == 3) return f.cmdCancelAll.userClick();
            // For the first two gages the handler only waits until the download closes the form by
            // itself, so their data is complete before the third is cancelled.
            ASSERT_TRUE(toolkit.waitUntil([&] { return !f.isShown(); }, std::chrono::seconds(20)));
        });
    };
    runCommand();
    // The third request may or may not have reached the service when the cancel arrives, so only
    // the lower bound is certain.
    EXPECT_THAT(requestedSites(), ::testing::SizeIs(::testing::Ge(2)));
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 2 * kDays);
    EXPECT_EQ(standaloneTables(*app), 0);
    EXPECT_FALSE(observer.report);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(currentView(*app), "Source");
    EXPECT_FALSE(std::filesystem::exists(tempPageFile()));
}

// Both sites have pages, so the failures come from the service fault alone. The run must go on to
// the second gage after the first fails, and name both in the warning.
TEST_F(RetrievalRun, EveryDownloadFailingCreatesNothing) {
    writePages({"01646500", "01638500"});
    writeGageLayer(options.map, gages({"01646500", "01638500"}));
    service->setFault(ServiceFault::Reset);
    runCommand();
    EXPECT_FALSE(std::filesystem::exists(gdbPath()));
    EXPECT_EQ(standaloneTables(*app), 0);
    ASSERT_TRUE(observer.report);
    EXPECT_EQ(observer.report->kind, ReportCase::Warning);
    EXPECT_THAT(messages(), ElementsAre("Warning:  Internet Errors Occurred|Errors occurred downloading data for the "
                                        "following gages: \r\n01646500\r\n01638500\r\n\r\nData for 0 gages were "
                                        "downloaded successfully."));
}

// Both runs use the same geodatabase and the same dates. The second adds its 30 rows to the first
// 30 and does not replace or merge them.
TEST_F(RetrievalRun, AppendsToAnExistingTableAndAddsItToTheMapOnce) {
    writePages({"01646500"});
    writeGageLayer(options.map, gages({"01646500"}));
    runCommand();
    ASSERT_EQ(countRows(gdbPath(), "DailyFlow"), kDays);
    EXPECT_EQ(standaloneTables(*app), 1);
    toolkit.clearTranscript();
    // The observer keeps the last report it was given, so without this the first run's report
    // could satisfy the check below.
    observer = {};
    runCommand();
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 2 * kDays) << ::testing::PrintToString(toolkit.transcriptLines());
    ASSERT_TRUE(observer.report);
    EXPECT_EQ(observer.report->kind, ReportCase::Success);
}

// The table is created when the first gage's data has arrived, so one request is made, and the
// failure must keep the second gage from being requested.
TEST_F(RetrievalRun, ATableThatCannotBeCreatedEndsTheRunWithoutReport) {
    writePages({"01646500", "01638500"});
    writeGageLayer(options.map, gages({"01646500", "01638500"}));
    options.table = "gpkg_flow";  // a name the geodatabase keeps for itself
    runCommand();
    // Only the last message is compared, since others may come before it.
    const auto shown = messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Table Creation Error|gpkg_flow could not be created.");
    EXPECT_FALSE(observer.report);
    EXPECT_THAT(requestedSites(), ElementsAre("01646500"));
    EXPECT_FALSE(std::filesystem::exists(tempPageFile()));
}

// The first run creates the table normally. The script is set only afterwards, so the file is
// moved away during the second run alone.
TEST_F(RetrievalRun, AnExistingTableThatNoLongerOpensEndsTheRunWithoutReport) {
    writePages({"01646500"});
    writeGageLayer(options.map, gages({"01646500"}));
    runCommand();
    ASSERT_EQ(countRows(gdbPath(), "DailyFlow"), kDays);
    // The dialog finds the table; it is gone by the time the page is captured.
    script = [this] {
        toolkit.onForm<frmSplash>([this](frmSplash& f) {
            // The rename throws when the file is already gone, so this handler suits a run that
            // shows the form once, as with the single gage here.
            std::filesystem::rename(gdbPath(), tmp.file("Moved.mdb"));
            ASSERT_TRUE(toolkit.waitUntil([&] { return !f.isShown(); }, std::chrono::seconds(20)));
        });
    };
    toolkit.clearTranscript();
    observer = {};
    runCommand();
    // The expected path names the geodatabase without its .mdb extension, followed by the table.
    EXPECT_THAT(messages(), ElementsAre("Table Creation Error|" + joinPath(joinPath(tmp.path().string(), "Potomac"),
                                                                           "DailyFlow") + " could not be opened."));
    EXPECT_FALSE(observer.report);
    EXPECT_FALSE(std::filesystem::exists(tempPageFile()));
}

TEST_F(RetrievalRun, TheErrorReportShowsTheStepAndTheTemporaryFileIsDeleted) {
    writePages({"01646500"});
    // GageID serves as site number and feature ID: the first converts, the second does not,
    // and its failure comes after the first page was captured into the temporary file.
    writeGageLayer(options.map, {{std::string("01646500"), 1}, {std::string("0164650x"), 2}});
    // The field names must be changed before runCommand, which builds the dialog answers from the
    // options.
    options.siteField = "GageID";
    options.idField = "GageID";
    runCommand();
    const auto shown = messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "clsDURV_OnClick|Type mismatch\r\n8");
    EXPECT_FALSE(std::filesystem::exists(tempPageFile()));
    // The rows of the first gage were stored before the second failed, and the error does not take
    // them back.
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), kDays);
    EXPECT_FALSE(observer.report);
}

// A gage that the service has no data for is listed like a failed download, and the next gage is
// still stored. With one success the message uses the singular "gage was".
TEST_F(RetrievalRun, AGageWithoutDataLinesSelectsTheWarning) {
    writePages({"01646500"});  // 01644000 has no page: the service answers "No sites/data found"
    writeGageLayer(options.map, gages({"01644000", "01646500"}));
    runCommand();
    EXPECT_THAT(messages(), ElementsAre("Warning:  Internet Errors Occurred|Errors occurred downloading data for the "
                                        "following gages: \r\n01644000\r\n\r\nData for 1 gage was downloaded "
                                        "successfully."));
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), kDays);
}

// Two gages of 30 days give the 60 rows. The times vary from run to run, so the pattern accepts
// any number of seconds, and the bar is escaped because it would otherwise separate alternatives.
TEST_F(RetrievalRun, ReportsRowsAndTimesWhenEveryGageSucceeds) {
    writePages({"01646500", "01638500"});
    writeGageLayer(options.map, gages({"01646500", "01638500"}));
    runCommand();
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_THAT(shown[0], ::testing::MatchesRegex("Data Processed Successfully\\|60 rows created\r\nWeb time: [0-9]+ "
                                                  "seconds\r\nTable Creation Time: [0-9]+ seconds\r\n"));
    EXPECT_EQ(standaloneTables(*app), 1);
    EXPECT_EQ(currentView(*app), "Source");
}

// Both features have a Null site number and are skipped, so there is neither a success nor a
// failure to report, and no geodatabase is created.
TEST_F(RetrievalRun, NoGageDownloadedReportsNoRecords) {
    writeGageLayer(options.map, {{std::monostate{}, 1}, {std::monostate{}, 2}});
    runCommand();
    EXPECT_THAT(messages(), ElementsAre("DURV|No time series records created.  Check gage ID or period of record for "
                                        "data retrieval"));
    EXPECT_FALSE(std::filesystem::exists(gdbPath()));
}

TEST_F(RetrievalRun, WithoutAServiceTheRunStopsBeforeAnyDownload) {
    writePages({"01646500"});
    writeGageLayer(options.map, gages({"01646500"}));
    // The option is assigned and not reset, because runCommand dereferences it without a check and
    // needs it to hold a value.
    options.service = "";
    runCommand();
    EXPECT_THAT(requestedSites(), IsEmpty());
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    // Only the option's name is checked, which leaves the rest of the wording free to change.
    EXPECT_THAT(shown[0], ::testing::HasSubstr("--service"));
    EXPECT_FALSE(std::filesystem::exists(gdbPath()));
    EXPECT_FALSE(observer.report);
}

}  // namespace
}  // namespace durv::test
