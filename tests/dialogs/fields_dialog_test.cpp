// The time series field dialog on its own, shown as the period dialog shows it: its lists,
// its OK rule, its load error and its help window.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "dialogs/frmDURVFields.h"
#include "dialogs/frmHelpDURVFields.h"
#include "runstate/modGlobals.h"

namespace durv::test {
namespace {

using ui::ComboBox;
using ui::CommandButton;
using ui::Form;

// Runs the field dialog without the period dialog: pointAt leaves the record the dialog reads its
// table from, and show stands in for the caller. A test registers its onForm handler before show,
// since showModal runs the handler and comes back once the form is hidden or unloaded.
class FieldsDialog : public DialogTest {
protected:
    // The record the period dialog stores before it shows the field dialog.
    void pointAt(const std::string& databaseName, const std::string& tableName) {
        // Sixteen empty entries, of which the dialog needs three: the folder, the geodatabase name
        // without .mdb, and the table name.
        g_strInputs = std::vector<std::string>(16);
        g_strInputs[7] = dir.path().string();
        g_strInputs[8] = databaseName;
        g_strInputs[10] = tableName;
    }
    void show() {
        g_blnCancel = true;
        // An instance left loaded would keep its old lists, so it is unloaded first. Loading is a
        // step of its own, which puts a load error in the transcript ahead of the form itself.
        ui::unloadForm<frmDURVFields>();
        ui::form<frmDURVFields>().load();
        ui::form<frmDURVFields>().showModal();
    }
};

// The field set has near misses for each list: OBJECTID and the 16 bit Small are no long integers,
// and the single Ratio is no double. FeatureID, TSTypeID and TSDateTime each stand behind another
// fitting field, so a dialog that simply took the first entry would fail here.
TEST_F(FieldsDialog, OffersOnlyTheFittingTypesAndPreselectsByName) {
    createGeodatabase("Flows")->createTable("Readings", Fields({field("OBJECTID", FieldType::OID),
                                                                field("Code", FieldType::Integer),
                                                                field("FeatureID", FieldType::Integer),
                                                                field("TSTypeID", FieldType::Integer),
                                                                field("Small", FieldType::SmallInteger),
                                                                field("Label", FieldType::String),
                                                                field("TimeStamp", FieldType::Date),
                                                                field("TSDateTime", FieldType::Date),
                                                                field("Value", FieldType::Double),
                                                                field("Ratio", FieldType::Single)}));
    pointAt("Flows", "Readings");
    ui.onForm<frmDURVFields>([](frmDURVFields& f) {
        EXPECT_EQ(f.caption(), "Choose Fields");
        const std::vector<std::string> longs = {"Code", "FeatureID", "TSTypeID"};
        EXPECT_EQ(f.cboFld1.items(), longs);
        EXPECT_EQ(f.cboFld2.items(), longs);
        EXPECT_EQ(f.cboFld3.items(), (std::vector<std::string>{"TimeStamp", "TSDateTime"}));
        EXPECT_EQ(f.cboFld4.items(), (std::vector<std::string>{"Value"}));
        EXPECT_EQ(f.cboFld1.text(), "FeatureID");
        EXPECT_EQ(f.cboFld2.text(), "TSTypeID");
        EXPECT_EQ(f.cboFld3.text(), "TSDateTime");
        EXPECT_EQ(f.cboFld4.text(), "Value");
        EXPECT_TRUE(f.cmdOK.enabled());
        f.cmdOK.userClick();
    });
    show();
    // OK replaces the whole record of sixteen entries with the four chosen names, in the order of
    // the lists. The caller has to keep whatever else it needs from the record.
    EXPECT_EQ(g_strInputs, (std::vector<std::string>{"FeatureID", "TSTypeID", "TSDateTime", "Value"}));
    EXPECT_FALSE(g_blnCancel);
}

// One empty list is enough to disable OK, although the type and date lists each have a fitting
// field.
TEST_F(FieldsDialog, AMissingTypeLeavesItsListEmptyAndOKDisabled) {
    // FeatureID as text is not offered; no double field at all.
    createGeodatabase("Flows")->createTable("Readings", Fields({field("OBJECTID", FieldType::OID),
                                                                field("FeatureID", FieldType::String),
                                                                field("TSTypeID", FieldType::Integer),
                                                                field("TSDateTime", FieldType::Date)}));
    pointAt("Flows", "Readings");
    ui.onForm<frmDURVFields>([](frmDURVFields& f) {
        EXPECT_EQ(f.cboFld1.items(), (std::vector<std::string>{"TSTypeID"}));
        EXPECT_EQ(f.cboFld4.listCount(), 0);
        EXPECT_FALSE(f.cmdOK.enabled());
        f.cmdCancel.userClick();
    });
    show();
    // Cancel leaves the flag as show() set it.
    EXPECT_TRUE(g_blnCancel);
    EXPECT_TRUE(ui::form<frmDURVFields>().isLoaded());  // Cancel only hides
}

// No geodatabase is created, so Missing.mdb does not exist and the dialog has no fields to offer.
TEST_F(FieldsDialog, ATableThatDoesNotOpenGivesEmptyListsWithoutAMessage) {
    pointAt("Missing", "Readings");
    ui.onForm<frmDURVFields>([](frmDURVFields& f) {
        for (const ComboBox* list : {&f.cboFld1, &f.cboFld2, &f.cboFld3, &f.cboFld4})
            EXPECT_EQ(list->listCount(), 0) << list->name();
        EXPECT_FALSE(f.cmdOK.enabled());
        f.cmdCancel.userClick();
    });
    show();
    // Compares the whole transcript, so a message box before or after the form would show up as an
    // extra line.
    EXPECT_EQ(shown(), (std::vector<std::string>{"form frmDURVFields \"Choose Fields\""}));
}

// With three entries, reading the folder at index 7 is out of range, which gives error 9. OK is
// expected to stay enabled here, unlike for a table that does not open, where the load runs on and
// finds empty lists.
TEST_F(FieldsDialog, AShortRecordGivesTheFormLoadErrorAndLeavesOKEnabled) {
    g_strInputs = {"a", "b", "c"};
    ui.onForm<frmDURVFields>([](frmDURVFields& f) {
        EXPECT_TRUE(f.cmdOK.enabled());
        f.cmdCancel.userClick();
    });
    show();
    // Stops the test here if nothing was shown, since front() on an empty transcript is undefined.
    ASSERT_FALSE(ui.transcript().empty());
    // The message comes first because show() loads the form before it shows it.
    const auto& first = ui.transcript().front();
    EXPECT_EQ(first.kind, ui::TranscriptEntry::Kind::Message);
    EXPECT_EQ(first.title, "Error 9");
    EXPECT_EQ(first.text, "Subscript out of range\r\nform load error");
}

// The help window is modal inside the field dialog's handler: each click on Help runs the help
// handler to its end before the next line goes on.
TEST_F(FieldsDialog, HelpShowsAFreshHelpWindowEachTime) {
    pointAt("Missing", "Readings");
    int helpShows = 0;
    ui.onForm<frmHelpDURVFields>([&](frmHelpDURVFields& f) {
        ++helpShows;
        EXPECT_EQ(f.caption(), "Help:  Choose Fields");
        const auto& help = f.lblHelp;
        EXPECT_TRUE(help.caption().starts_with("This tool assumes that time series are associated with a feature.  "));
        EXPECT_TRUE(help.caption().ends_with("time series values in the fourth combo box."));
        EXPECT_TRUE(help.wordWrap());
        f.cmdOK.userClick();
        // OK in the help window unloads it, whereas Cancel in the field dialog only hides. This is
        // why the second click gets a new instance and why none exists at the end.
        EXPECT_FALSE(f.isLoaded());
    });
    ui.onForm<frmDURVFields>([](frmDURVFields& f) {
        f.cmdHelp.userClick();
        f.cmdHelp.userClick();
        f.cmdCancel.userClick();
    });
    show();
    EXPECT_EQ(helpShows, 2);
    EXPECT_FALSE(ui::FormRegistry::instance().exists<frmHelpDURVFields>());
}

}  // namespace
}  // namespace durv::test
