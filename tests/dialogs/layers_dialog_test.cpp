// The gage layer dialog on real maps: which layers and fields it offers, which it
// preselects, its OK rule, the chain its OK runs, its load error and its help window.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "dialogs/frmDURVLayers.h"
#include "dialogs/frmDURVinputs.h"
#include "dialogs/frmHelpDURVLayers.h"
#include "runstate/modGlobals.h"

namespace durv::test {
namespace {

using ui::ComboBox;
using ui::CommandButton;
using ui::Form;
using Names = std::vector<std::string>;


// Each test opens a map, registers with ui.onForm what the user does in a dialog, and then starts
// the chain; the callbacks run while their form is up and hold the checks on its controls. They
// have to be registered before runChain, and each one ends by pressing a button or closing its
// form. Choices travel from one dialog to the next in the globals g_strLayers, g_strGageFields and
// g_strInputs, while g_blnCancel tells whether the run counts as cancelled. Tests seed or read
// these globals around the chain.
class LayersDialog : public DialogTest {
protected:
    // Shows the dialog as the retrieval run does.
    void runChain(const std::shared_ptr<IApplication>& app) {
        // The same application goes into the global and into the chain, so a null one, as in the
        // load failure test, is null in both places.
        pApp = app;
        startDialogChain(app);
    }
};

// What the three lists hold and select for one map.
struct PreselectionCase {
    // Serves as the printed value and as the test name suffix, so it has to be unique and purely
    // alphanumeric, as gtest demands.
    const char* label;
    std::vector<MapItem> layers;
    // Item lists are compared in order: layers as they stand in the map, fields as they stand in
    // the layer.
    Names layerItems;
    std::string layer;
    Names siteItems;
    std::string site;
    Names featureIdItems;
    std::string featureId;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the struct.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const PreselectionCase& c, std::ostream* os) { *os << c.label; }

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Preselection : public LayersDialog, public testing::WithParamInterface<PreselectionCase> {};

// Both field lists are expected to offer the same entries in every case; what sets them apart is
// the preselected one, since the site list and the feature ID list prefer different names.
TEST_P(Preselection, ListsAndPreselects) {
    const auto& c = GetParam();
    auto app = openMap(c.layers);
    // Capturing by reference is fine here because the callback runs inside runChain, while c is
    // still alive.
    ui.onForm<frmDURVLayers>([&](frmDURVLayers& f) {
        EXPECT_EQ(f.cboLyr1.items(), c.layerItems);
        EXPECT_EQ(f.cboLyr1.text(), c.layer);
        EXPECT_EQ(f.cboLyr1Fld1.items(), c.siteItems);
        EXPECT_EQ(f.cboLyr1Fld1.text(), c.site);
        EXPECT_EQ(f.cboLyr1Fld2.items(), c.featureIdItems);
        EXPECT_EQ(f.cboLyr1Fld2.text(), c.featureId);
        EXPECT_TRUE(f.cmdOK.enabled());
        // Cancel ends the chain here, so no callback for the period dialog is needed.
        f.cmdCancel.userClick();
    });
    runChain(app);
    // A failure while loading would have been reported in a message, so an empty list shows that
    // the lists were filled without one.
    EXPECT_TRUE(messages().empty());
}

// HydroCode is what the site list prefers and HydroID what the feature ID list prefers, so a
// mix-up of the two lists would show in the preselection.
const std::vector<Field> kGageFields = {field("HydroID", FieldType::Integer), field("HydroCode", FieldType::String)};

// With no preferred name present, a list falls back to its first entry. In the case-sensitivity
// case the Double, Date and SmallInteger fields drop out by type, leaving nextdownid,
// nextdownstream and hydroid; the site list finds no preferred name and takes position 0, while
// the feature ID list takes hydroid at position 2. In HydroCodeBeforeGageID the site list passes
// over GageID at position 0 for HydroCode at position 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Preselection,
    testing::Values(
        // "Gages" ranks above "HydroJunction"; the comparison ignores letter case.
        PreselectionCase{"GagesBeforeHydroJunction",
                         {{"gages", MapItem::Points, kGageFields}, {"HydroJunction", MapItem::Junctions, kGageFields}},
                         {"gages", "HydroJunction"}, "gages",
                         {"HydroID", "HydroCode"}, "HydroCode",
                         {"HydroID", "HydroCode"}, "HydroID"},
        PreselectionCase{"LaterEntryOfTheSameName",
                         {{"Gages", MapItem::Points, kGageFields}, {"GAGES", MapItem::Points, kGageFields}},
                         {"Gages", "GAGES"}, "GAGES",
                         {"HydroID", "HydroCode"}, "HydroCode",
                         {"HydroID", "HydroCode"}, "HydroID"},
        // The exclusions are case-sensitive, the preference is not. (The geodatabase, like
        // SQLite, keeps column names unique regardless of case, so NextDownID and nextdownid
        // live in layers of their own.)
        PreselectionCase{"ExcludedNamesAreNeverOffered",
                         {{"Stations", MapItem::Points,
                           {field("NextDownID", FieldType::Integer), field("NextDownstream", FieldType::String),
                            field("HydroCode", FieldType::String)}}},
                         {"Stations"}, "Stations",
                         {"HydroCode"}, "HydroCode",
                         {"HydroCode"}, "HydroCode"},
        PreselectionCase{"ExclusionsAreCaseSensitiveAndHydroidIsPreferred",
                         {{"Stations", MapItem::Points,
                           {field("nextdownid", FieldType::Integer), field("nextdownstream", FieldType::String),
                            field("hydroid", FieldType::Integer), field("Area", FieldType::Double),
                            field("Built", FieldType::Date), field("Rank", FieldType::SmallInteger)}}},
                         {"Stations"}, "Stations",
                         {"nextdownid", "nextdownstream", "hydroid"}, "nextdownid",
                         {"nextdownid", "nextdownstream", "hydroid"}, "hydroid"},
        PreselectionCase{"HydroCodeBeforeGageID",
                         {{"StreamGages", MapItem::Points,
                           {field("GageID", FieldType::String), field("HydroCode", FieldType::String)}}},
                         {"StreamGages"}, "StreamGages",
                         {"GageID", "HydroCode"}, "HydroCode",
                         {"GageID", "HydroCode"}, "GageID"},
        PreselectionCase{"NoPreferredName",
                         {{"Wells", MapItem::Points, {field("Code", FieldType::Integer), field("Name", FieldType::String)}},
                          {"Springs", MapItem::Points, kGageFields}},
                         {"Wells", "Springs"}, "Wells",
                         {"Code", "Name"}, "Code",
                         {"Code", "Name"}, "Code"}),
    [](const testing::TestParamInfo<PreselectionCase>& test) { return std::string(test.param.label); });

// The rejected layers carry the same usable fields as Wells, so only their kind or their place
// inside a group can keep them out. Wells comes last, which means the filling has to pass over
// every unsuitable entry and go on.
TEST_F(LayersDialog, OnlyPointAndJunctionLayersOfTheMapItselfAreOffered) {
    auto app = openMap({{"Rivers", MapItem::Lines, kGageFields},
                        {"Basins", MapItem::Polygons, kGageFields},
                        {"Clusters", MapItem::Multipoints, kGageFields},
                        {"Stations", MapItem::Table, kGageFields},
                        {"Nested", MapItem::Group, {}, {{"Gages", MapItem::Points, kGageFields}}},
                        {"Wells", MapItem::Points, kGageFields}});
    ui.onForm<frmDURVLayers>([](frmDURVLayers& f) {
        EXPECT_EQ(f.cboLyr1.items(), Names{"Wells"});
        f.cmdCancel.userClick();
    });
    runChain(app);
}

TEST_F(LayersDialog, WithoutAPointLayerEveryListIsEmptyAndOKDisabled) {
    auto app = openMap({{"Rivers", MapItem::Lines, kGageFields}});
    ui.onForm<frmDURVLayers>([](frmDURVLayers& f) {
        for (const ComboBox* list : {&f.cboLyr1, &f.cboLyr1Fld1, &f.cboLyr1Fld2}) {
            EXPECT_EQ(list->listCount(), 0) << list->name();
            // An index of -1 means that nothing is selected.
            EXPECT_EQ(list->listIndex(), -1) << list->name();
        }
        EXPECT_FALSE(f.cmdOK.enabled());
        f.cmdOK.userClick();  // does nothing
        f.cmdCancel.userClick();
    });
    runChain(app);
    // Shows that the click on the disabled button did not start the next dialog.
    EXPECT_EQ(timesShown("frmDURVinputs"), 0);
}

// Goes from a usable layer to one without a fitting field and on to a usable one, so OK has to be
// judged anew after each pick. Flat has only a Double field, which neither list offers, so both
// become empty. Wells has no HydroCode, so the site list takes GageID, and no HydroID, so the
// other list falls back to its first entry, Code.
TEST_F(LayersDialog, PickingAnotherLayerRefillsTheFieldListsAndAppliesTheOKRule) {
    auto app = openMap({{"Gages", MapItem::Points, kGageFields},
                        {"Flat", MapItem::Points, {field("Area", FieldType::Double)}},
                        {"Wells", MapItem::Points,
                         {field("Code", FieldType::Integer), field("GageID", FieldType::String)}}});
    ui.onForm<frmDURVLayers>([](frmDURVLayers& f) {
        auto& ok = f.cmdOK;
        EXPECT_TRUE(ok.enabled());
        // Later expectations make sense only if the pick succeeded, hence ASSERT.
        ASSERT_TRUE(f.cboLyr1.userPick("Flat"));
        EXPECT_EQ(f.cboLyr1Fld1.listCount(), 0);
        EXPECT_EQ(f.cboLyr1Fld2.listCount(), 0);
        EXPECT_FALSE(ok.enabled());
        ASSERT_TRUE(f.cboLyr1.userPick("Wells"));
        EXPECT_EQ(f.cboLyr1Fld1.items(), (Names{"Code", "GageID"}));
        EXPECT_EQ(f.cboLyr1Fld1.text(), "GageID");
        EXPECT_EQ(f.cboLyr1Fld2.text(), "Code");
        EXPECT_TRUE(ok.enabled());
        f.cmdCancel.userClick();
    });
    runChain(app);
}

TEST_F(LayersDialog, OKRunsTheChainInsideItAndLeavesTheRunCancelledUntilItsLastOK) {
    auto app = openMap({{"Gages", MapItem::Points, kGageFields}});
    createGeodatabase("Flows");
    // Starts as true so that the check after the chain also fails if the period dialog never
    // appears.
    bool layersLoadedDuringInputs = true;
    ui.onForm<frmDURVLayers>([&](frmDURVLayers& f) {
        f.cboLyr1Fld2.userPick("HydroCode");  // the same field in both lists is allowed
        f.cmdOK.userClick();
    });
    ui.onForm<frmDURVinputs>([&](frmDURVinputs& f) {
        // The choices must already be in the globals when the next dialog is up. The site field
        // comes first and the feature ID field second; the first HydroCode is the preselection,
        // the second the pick made above.
        EXPECT_EQ(g_strLayers, Names{"Gages"});
        EXPECT_EQ(g_strGageFields, (Names{"HydroCode", "HydroCode"}));
        // Still true at this point, so a run that is abandoned in the second dialog counts as
        // cancelled.
        EXPECT_TRUE(g_blnCancel);
        layersLoadedDuringInputs = ui::FormRegistry::instance().exists<frmDURVLayers>();
        f.cmdOK.userClick();
    });
    // The answer has to be arranged before the chain starts, because runChain returns only when
    // the dialogs are done.
    answerBrowse(geodatabasePath("Flows"), "DailyFlow");
    runChain(app);

    EXPECT_FALSE(layersLoadedDuringInputs);  // loading the period dialog unloads this one
    EXPECT_EQ(shown(), (Names{"form frmDURVLayers \"DURV Data Retrieval\"", "form frmDURVinputs \"DURV Inputs\""}));
    EXPECT_FALSE(g_blnCancel);
    // ASSERT stops the test if the size is wrong, so that reading index 10 below stays in range.
    ASSERT_EQ(g_strInputs.size(), 16u);
    EXPECT_EQ(g_strInputs[10], "DailyFlow");
}

TEST_F(LayersDialog, CancelInTheFirstDialogKeepsTheChoicesOfTheRunBefore) {
    auto app = openMap({{"Gages", MapItem::Points, kGageFields}});
    // These values match nothing in the map, so any overwriting by the dialog would be noticed.
    g_strLayers = {"Before"};
    g_strGageFields = {"Site", "Feature"};
    g_strInputs = {"08"};
    ui.onForm<frmDURVLayers>([](frmDURVLayers& f) { f.cmdCancel.userClick(); });
    runChain(app);
    EXPECT_TRUE(g_blnCancel);
    EXPECT_EQ(g_strLayers, Names{"Before"});
    EXPECT_EQ(g_strGageFields, (Names{"Site", "Feature"}));
    EXPECT_EQ(g_strInputs, Names{"08"});
}

TEST_F(LayersDialog, ClosingTheFirstDialogCountsAsCancel) {
    auto app = openMap({{"Gages", MapItem::Points, kGageFields}});
    ui.onForm<frmDURVLayers>([](frmDURVLayers& f) { f.userClose(); });
    runChain(app);
    EXPECT_TRUE(g_blnCancel);
    // Relies on the list being empty when the test starts.
    EXPECT_TRUE(g_strLayers.empty());
}

// The dialog still comes up after the error, so the callback runs and has to cancel it. OK is
// enabled although nothing was listed, because the load broke off before the OK rule was applied.
TEST_F(LayersDialog, ALoadFailureShowsTheFormLoadErrorAndLeavesOKAsItWas) {
    ui.onForm<frmDURVLayers>([](frmDURVLayers& f) {
        EXPECT_TRUE(f.cmdOK.enabled());
        f.cmdCancel.userClick();
    });
    runChain(nullptr);  // no application: the dialog cannot reach a map
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages()[0].title, "Error 91");
    EXPECT_EQ(messages()[0].text, "Object variable or With block variable not set\r\nform load error");
}

// Wells stands before the broken layer so that one entry is listed by the time the failure comes.
TEST_F(LayersDialog, ALayerWithoutItsDataShowsTheFormLoadErrorWithWhatWasListed) {
    auto app = openMap({{"Wells", MapItem::Points, kGageFields}, {"Gages", MapItem::Points, kGageFields}},
                       /*breakLayer=*/"Gages");
    ui.onForm<frmDURVLayers>([](frmDURVLayers& f) {
        // The filling stopped at the broken layer, before its default choice; OK is as loaded.
        EXPECT_EQ(f.cboLyr1.items(), Names{"Wells"});
        EXPECT_EQ(f.cboLyr1.listIndex(), -1);
        EXPECT_EQ(f.cboLyr1Fld1.listCount(), 0);
        EXPECT_TRUE(f.cmdOK.enabled());
        f.cmdCancel.userClick();
    });
    runChain(app);
    ASSERT_EQ(messages().size(), 1u);
    // Only the start of the title and the end of the text are fixed; the error number and its
    // wording are left open.
    EXPECT_TRUE(messages()[0].title.starts_with("Error "));
    EXPECT_TRUE(messages()[0].text.ends_with("\r\nform load error"));
}

TEST_F(LayersDialog, HelpShowsTheHelpTextWithTheProjectsCredit) {
    auto app = openMap({{"Gages", MapItem::Points, kGageFields}});
    int helpShows = 0;
    ui.onForm<frmHelpDURVLayers>([&](frmHelpDURVLayers& f) {
        ++helpShows;
        EXPECT_EQ(f.caption(), "Help:  DURV Data Retrieval");
        const std::string& text = f.lblHelp.caption();
        EXPECT_TRUE(text.starts_with("This tool retrieves data from the USGS Durvanet (DURV).  Once data is retrieved"));
        EXPECT_NE(text.find("the tool builds a time series table from the data. \r\n\r\nInput the layer"), std::string::npos);
        EXPECT_NE(text.find("press OK.\r\n\r\nWhen the tool is finished, the table will be added to the map document.\r\n\r\n"),
                  std::string::npos);
        // The closing credit: two lines naming the project and where to reach its maintainers.
        const std::string credit = text.substr(text.rfind("\r\n\r\n") + 4);
        const auto lineBreak = credit.find("\r\n");
        ASSERT_NE(lineBreak, std::string::npos);
        // A first line break must exist and a second must not, which makes exactly two lines. The
        // search starts 2 characters on to skip the \r\n already found.
        EXPECT_EQ(credit.find("\r\n", lineBreak + 2), std::string::npos);
        EXPECT_NE(credit.find("DURV"), std::string::npos);
        EXPECT_NE(credit.find("README", lineBreak), std::string::npos);
        f.cmdOK.userClick();
    });
    ui.onForm<frmDURVLayers>([](frmDURVLayers& f) {
        // Each click shows the help form and runs its callback, which closes it with OK; the
        // second click checks that help can be opened again.
        f.cmdHelp.userClick();
        f.cmdHelp.userClick();
        EXPECT_TRUE(f.isShown());
        f.cmdCancel.userClick();
    });
    runChain(app);
    EXPECT_EQ(helpShows, 2);
    EXPECT_FALSE(ui::FormRegistry::instance().exists<frmHelpDURVLayers>());
}

}  // namespace
}  // namespace durv::test
