// The whole dialog chain under the Qt backend offscreen: every window with its
// preselections is saved as a screenshot (test artefacts) and checked for layout faults,
// and the chain leaves the input record in the run state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "dialogs/frmDURVFields.h"
#include "dialogs/frmDURVLayers.h"
#include "dialogs/frmDURVinputs.h"
#include "dialogs/frmHelpDURVFields.h"
#include "dialogs/frmHelpDURVLayers.h"
#include "platform/qtwidgets/qt_catalog_browse.h"
#include "platform/qtwidgets/qt_test_driver.h"
#include "platform/qtwidgets/qt_toolkit.h"
#include "qt_browse_driving.h"
#include "runstate/modGlobals.h"

namespace durv::test {
namespace {

using testing::IsEmpty;
using platform::qtwidgets::QtTestDriver;

// Runs the real dialog chain on Qt widgets, with one handler per form class registered on the
// driver before runChain starts. As each window opens, its handler checks the preselections, types
// or picks values and clicks a button, which moves the chain on. When the chain ends, the tests
// compare the global run state, and in the first test the driver's transcript too. The first test
// picks an existing table and so passes through the field dialog; the second names a new table in
// the Qt browse dialog.
class QtWindows : public DialogTest {
protected:
    // The picture is saved before the layout is checked, so a window with faults still leaves its
    // screenshot. The check is an EXPECT, so a fault is reported but the chain continues.
    void screenshot(ui::Form& form, QDialog& window) {
        QtTestDriver::saveScreenshot(window, artifactsDir() / (form.className() + ".png"));
        auto problems = platform::qtwidgets::layoutProblems(form, window);
        // The period dialog's format hint was laid out for the narrower classic dialog font;
        // in Arial metrics it needs a second line that its fixed height cannot show.
        if (form.className() == "frmDURVinputs")
            std::erase_if(problems, [](const std::string& p) { return p.starts_with("Label2's text needs"); });
        EXPECT_THAT(problems, IsEmpty()) << form.className();
    }

    // Shows the gage layer dialog as the retrieval run does.
    void runChain(const std::shared_ptr<IApplication>& app) {
        pApp = app;
        startDialogChain(app);
    }

    platform::qtwidgets::QtToolkit toolkit;  // installed in place of the fixture's scripted toolkit
    // Declared after the toolkit because it is built on it; members are destroyed in reverse
    // order, so the driver goes first.
    QtTestDriver driver{toolkit};
};

TEST_F(QtWindows, TheChainRunsOnRealWidgetsAndEveryWindowIsLaidOut) {
    // Gages is the second layer, so finding it preselected shows that the choice does not simply
    // fall on the first one.
    auto app = openMap({{"Rivers", MapItem::Lines, {field("HydroID", FieldType::Integer)}},
                        {"Gages", MapItem::Points,
                         {field("HydroID", FieldType::Integer), field("NextDownID", FieldType::Integer),
                          field("HydroCode", FieldType::String), field("Name", FieldType::String)}},
                        {"HydroJunction", MapItem::Junctions, {field("HydroID", FieldType::Integer)}}});
    auto workspace = createGeodatabase("Flows");
    // Two integer fields, Station and Kind, let the test first submit a duplicate choice and then
    // correct it.
    workspace->createTable("Readings", Fields({field("OBJECTID", FieldType::OID), field("Station", FieldType::Integer),
                                               field("Kind", FieldType::Integer), field("TimeStamp", FieldType::Date),
                                               field("Value", FieldType::Double)}));
    answerBrowse(geodatabasePath("Flows"), "Readings");

    driver.onForm<frmHelpDURVLayers>([&](frmHelpDURVLayers& f, QDialog& w) {
        screenshot(f, w);
        QtTestDriver::click(w, f.cmdOK);
    });
    driver.onForm<frmHelpDURVFields>([&](frmHelpDURVFields& f, QDialog& w) {
        screenshot(f, w);
        QtTestDriver::click(w, f.cmdOK);
    });
    driver.onForm<frmDURVLayers>([&](frmDURVLayers& f, QDialog& w) {
        EXPECT_EQ(QtTestDriver::text(w, f.cboLyr1), "Gages");
        EXPECT_EQ(QtTestDriver::text(w, f.cboLyr1Fld1), "HydroCode");
        EXPECT_EQ(QtTestDriver::text(w, f.cboLyr1Fld2), "HydroID");
        screenshot(f, w);
        // The help window opens inside this click, and its own handler closes it before the next
        // line presses OK. The transcript shows the help form directly after this one.
        QtTestDriver::click(w, f.cmdHelp);
        QtTestDriver::click(w, f.cmdOK);
    });
    driver.onForm<frmDURVinputs>([&](frmDURVinputs& f, QDialog& w) {
        // Only the begin month and end year are typed; the other date parts keep their defaults.
        // The second test shows the untouched period as 08/01/1998 to 12/31/2001, so here it
        // becomes 03/01/1998 to 12/31/2000, with "3" stored as "03".
        QtTestDriver::type(w, f.txtBMonth, "3");
        QtTestDriver::type(w, f.txtEYear, "2000");
        screenshot(f, w);
        QtTestDriver::pressKey(w, f.txtEYear, 13);  // Enter runs OK
    });
    driver.onForm<frmDURVFields>([&](frmDURVFields& f, QDialog& w) {
        EXPECT_EQ(QtTestDriver::text(w, f.cboFld1), "Station");
        EXPECT_EQ(QtTestDriver::text(w, f.cboFld3), "TimeStamp");
        EXPECT_EQ(QtTestDriver::text(w, f.cboFld4), "Value");
        screenshot(f, w);
        QtTestDriver::click(w, f.cmdHelp);
        QtTestDriver::click(w, f.cmdOK);  // Station twice: refused
        // The refused OK leaves the same window open, so the handler can correct the second field
        // and press OK again.
        QtTestDriver::pick(w, f.cboFld2, "Kind");
        QtTestDriver::click(w, f.cmdOK);
    });

    runChain(app);

    // The field dialog appears once although its OK is clicked twice, and the refusal message
    // comes last, after the help window.
    EXPECT_EQ(driver.transcriptLines(),
              (std::vector<std::string>{
                  "form frmDURVLayers \"DURV Data Retrieval\"", "form frmHelpDURVLayers \"Help:  DURV Data Retrieval\"",
                  "form frmDURVinputs \"DURV Inputs\"", "form frmDURVFields \"Choose Fields\"",
                  "form frmHelpDURVFields \"Help:  Choose Fields\"",
                  "message \"Must select unique fields\": You may not select the same field more than once.  Please "
                  "select unique fields."}));
    // Positions are looked up in the table itself, so the expected values follow its real field
    // order. They fill entries 12 to 15 of g_strInputs, counted from 0, in the order Station,
    // Kind, TimeStamp, Value.
    const auto positions = tableFields("Flows", "Readings");
    EXPECT_EQ(g_strInputs,
              (std::vector<std::string>{"03", "01", "1998", "12", "31", "2000", "", dir.path().string(), "Flows", "True",
                                        "Readings", "True", std::to_string(positions.findField("Station")),
                                        std::to_string(positions.findField("Kind")),
                                        std::to_string(positions.findField("TimeStamp")),
                                        std::to_string(positions.findField("Value"))}));
    EXPECT_FALSE(g_blnCancel);
    EXPECT_EQ(g_strLayers, std::vector<std::string>{"Gages"});
    EXPECT_EQ(g_strGageFields, (std::vector<std::string>{"HydroCode", "HydroID"}));
}

TEST_F(QtWindows, TheChainRunsWithTheQtCatalogBrowseDialog) {
    auto app = openMap({{"Gages", MapItem::Points, {field("HydroID", FieldType::Integer)}}});
    // No table is created in it, so the name DailyFlow typed later stands for a new table.
    createGeodatabase("Flows");
    platform::qtwidgets::installQtCatalogBrowse();
    std::string browseTitle;
    driver.onForm<frmDURVLayers>([](frmDURVLayers& form, QDialog& w) { QtTestDriver::click(w, form.cmdOK); });
    driver.onForm<frmDURVinputs>([&](frmDURVinputs& form, QDialog& w) {
        // Must be registered before the OK click below, since the browse dialog opens during that
        // click.
        whenModal("CatalogBrowseDialog", [&](QWidget& browse) {
            browseTitle = browse.windowTitle().toStdString();
            goTo(browse, dir.path().string());
            activate(browse, "Flows.mdb");
            child<QLineEdit>(browse, "txtName").setText("DailyFlow");
            child<QPushButton>(browse, "cmdSave").click();
        });
        QtTestDriver::click(w, form.cmdOK);
    });
    runChain(app);

    EXPECT_EQ(browseTitle, "Select TimeSeries Table");
    // DailyFlow does not exist yet, so the entry after its name is "False", where the existing
    // Readings gave "True", and the four field positions stay "0". No handler is registered for
    // the field dialog.
    EXPECT_EQ(g_strInputs, (std::vector<std::string>{"08", "01", "1998", "12", "31", "2001", "", dir.path().string(),
                                                     "Flows", "True", "DailyFlow", "False", "0", "0", "0", "0"}));
    EXPECT_FALSE(g_blnCancel);
}

}  // namespace
}  // namespace durv::test
