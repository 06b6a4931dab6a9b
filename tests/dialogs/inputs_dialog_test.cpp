// The period and target table dialog, shown as the gage layer dialog's OK shows it: the OK
// rule, the date checks, the browse for the target table and the input record it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "dialog_fixture.h"
#include "dialogs/frmDURVFields.h"
#include "dialogs/frmDURVinputs.h"
#include "gis/modUtilsGeneral.h"
#include "runstate/modGlobals.h"
#include "timeseries/modMorvane.h"

namespace durv::test {
namespace {

using ui::CommandButton;
using ui::Form;
using ui::TextBox;

using Dates = std::array<std::string, 6>;  // start month, day, year, end month, day, year
// The six date boxes in the order of Dates.
std::array<TextBox*, 6> dateBoxes(const frmDURVinputs& f) {
    // The order has to match Dates, because typeDates and shownDates pair boxes and texts by
    // index. The form's controls are reference members, so even a const form gives boxes that can
    // be typed into.
    return {&f.txtBMonth, &f.txtBDay, &f.txtBYear, &f.txtEMonth, &f.txtEDay, &f.txtEYear};
}

void typeDates(frmDURVinputs& f, const Dates& dates) {
    // Typing replaces what the box held and runs its change handling, so OK's state afterwards is
    // the outcome of six changes in a row, not of one check at the end.
    for (std::size_t i = 0; i < dates.size(); ++i) dateBoxes(f)[i]->userType(dates[i]);
}

// Takes the texts as they stand, so "8" and "08" differ and padding can be seen.
Dates shownDates(const frmDURVinputs& f) {
    Dates dates;
    for (std::size_t i = 0; i < dates.size(); ++i) dates[i] = dateBoxes(f)[i]->text();
    return dates;
}

CommandButton& okButton(frmDURVinputs& f) { return f.cmdOK; }

void cancel(frmDURVinputs& f) { f.cmdCancel.userClick(); }

using InputsDialog = DialogTest;

// The proposed period must pass the date checks as it is: OK is clicked without typing, and the
// one recorded browse shows that the checks let it through.
TEST_F(InputsDialog, AFreshDialogProposesTheDesignPeriodWithOKEnabled) {
    answerBrowse({}, {});
    ui.onForm<frmDURVinputs>([](frmDURVinputs& f) {
        EXPECT_EQ(f.caption(), "DURV Inputs");
        EXPECT_EQ(shownDates(f), (Dates{"08", "01", "1998", "12", "31", "2001"}));
        EXPECT_TRUE(okButton(f).enabled());
        // Focus order set at load: the six boxes, OK, Cancel.
        int tab = 1;
        for (const TextBox* box : dateBoxes(f)) EXPECT_EQ(box->tabIndex(), tab++) << box->name();
        EXPECT_EQ(okButton(f).tabIndex(), 7);
        EXPECT_EQ(f.cmdCancel.tabIndex(), 8);
        // The browse is answered with a cancel, so the form is still open and needs the Cancel
        // below to end the modal show.
        okButton(f).userClick();
        cancel(f);
    });
    showInputsDialog();
    ASSERT_EQ(browseRequests.size(), 1u);
    EXPECT_EQ(browseRequests[0].title, "Select TimeSeries Table");
    EXPECT_EQ(browseRequests[0].buttonCaption, "Save");
    EXPECT_EQ(browseRequests[0].objectFilter, kGxFilterTablesClsid);
    EXPECT_FALSE(browseRequests[0].allowMultiSelect);
    EXPECT_TRUE(messages().empty());
}

// A browse the script has no answer for fails the run loudly: OK's silent failure handling
// must not swallow it.
TEST_F(InputsDialog, ABrowseWithoutAnAnswerFailsTheScript) {
    ui.onForm<frmDURVinputs>([](frmDURVinputs& f) { okButton(f).userClick(); });
    // The error has to travel out of the OK handler and through showModal to get here. Its text
    // must name the browse by title, so that a failing script tells which answer it lacks.
    try {
        showInputsDialog();
        FAIL() << "no ScriptError";
    } catch (const ui::ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("Select TimeSeries Table"), std::string::npos) << e.what();
    }
}

// Where a click on OK ends. The first three give a message and no browse. Browse and OKDisabled
// both give no message, and are told apart by the number of browse requests and by whether OK was
// enabled after typing.
enum class Outcome { StartInvalid, EndInvalid, StartAfterEnd, Browse, OKDisabled };

// One row of the table below. The label doubles as the test's name, so it has to be unique and
// made of letters, digits or underscores.
struct DateCase {
    const char* label;
    Dates dates;
    Outcome outcome;
    bool pressEnter = false;  // OK by the Enter key in the end year box instead of a click
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of DateCase. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.label; }

class DateChecks : public InputsDialog, public testing::WithParamInterface<DateCase> {};

// The steps are the same for every row: type six dates, note OK's state, try OK, cancel. The
// expectations follow after the dialog has closed, because the handler runs inside
// showInputsDialog.
TEST_P(DateChecks, GiveTheirMessageOrReachTheBrowse) {
    const auto& c = GetParam();
    answerBrowse({}, {});  // a cancelled browse: the dialog stays open
    bool okEnabled = false;
    ui.onForm<frmDURVinputs>([&](frmDURVinputs& f) {
        typeDates(f, c.dates);
        // Read before OK is tried, so it tells the effect of typing alone.
        okEnabled = okButton(f).enabled();
        // A disabled OK is tried both ways, by Enter here and by the click below, and neither may
        // start the browse. Rows with pressEnter use the key alone, so a browse or message there
        // can come from nothing else.
        if (c.pressEnter || c.outcome == Outcome::OKDisabled) f.txtEYear.userKeyPress(13);
        if (!c.pressEnter) okButton(f).userClick();
        // Holds for each outcome: a failed check and a cancelled browse both leave the dialog
        // open. The assertion leaves just the handler, not the test.
        ASSERT_TRUE(f.isShown());
        cancel(f);
    });
    showInputsDialog();

    EXPECT_EQ(okEnabled, c.outcome != Outcome::OKDisabled);
    // The date checks come before the browse, so a refused date must leave no request at all.
    EXPECT_EQ(browseRequests.size(), c.outcome == Outcome::Browse ? 1u : 0u);
    const auto shownMessages = messages();
    switch (c.outcome) {
        case Outcome::StartInvalid:
            // The size is asserted first because the lines below index the first message; this
            // also rules out a second message for the end date.
            ASSERT_EQ(shownMessages.size(), 1u);
            EXPECT_EQ(shownMessages[0].title, kStartDateInvalidTitle);
            EXPECT_EQ(shownMessages[0].text, "Please enter a valid start date");
            EXPECT_EQ(shownMessages[0].icon, ui::Icon::None);
            break;
        case Outcome::EndInvalid:
            ASSERT_EQ(shownMessages.size(), 1u);
            EXPECT_EQ(shownMessages[0].title, kEndDateInvalidTitle);
            EXPECT_EQ(shownMessages[0].text, "Please enter a valid end date");
            EXPECT_EQ(shownMessages[0].icon, ui::Icon::None);
            break;
        case Outcome::StartAfterEnd:
            ASSERT_EQ(shownMessages.size(), 1u);
            EXPECT_EQ(shownMessages[0].title, kDateErrorTitle);
            EXPECT_EQ(shownMessages[0].text, "Start date must not occur after end date.");
            EXPECT_EQ(shownMessages[0].icon, ui::Icon::Exclamation);
            break;
        case Outcome::Browse:
        case Outcome::OKDisabled:
            EXPECT_TRUE(shownMessages.empty());
            break;
    }
    // Whatever happened, the run stays cancelled and the run state untouched.
    EXPECT_TRUE(g_blnCancel);
    // Dates that pass leave no trace either: the record is filled after the browse has been
    // answered with a table.
    EXPECT_TRUE(g_strInputs.empty());
}

// The rows sit at the edges of each rule. 1900 is no leap year, being divisible by 100 but not by
// 400, while 2000 is. 40000 exceeds 32767, the largest 16 bit value. 2 January against 1 January
// 2001 is one day too late, and equal dates are allowed. "9.0" passes as the whole number 9, where
// "1.5" disables OK. " 9", "+5", "2000" reads as 5 September 2000.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateChecks,
    testing::Values(DateCase{"LeapDay1900", {"2", "29", "1900", "12", "31", "2001"}, Outcome::StartInvalid},
                    DateCase{"LeapDay2000", {"2", "29", "2000", "12", "31", "2001"}, Outcome::Browse},
                    DateCase{"April31", {"1", "1", "2001", "4", "31", "2001"}, Outcome::EndInvalid},
                    DateCase{"Month13", {"13", "1", "1998", "12", "31", "2001"}, Outcome::StartInvalid},
                    // Zero leaves OK enabled; the date check refuses it.
                    DateCase{"DayZero", {"08", "0", "1998", "12", "31", "2001"}, Outcome::StartInvalid},
                    DateCase{"EndDayZeroByEnter", {"08", "01", "1998", "12", "0", "2001"}, Outcome::EndInvalid, true},
                    DateCase{"Letters", {"08", "1a", "1998", "12", "31", "2001"}, Outcome::OKDisabled},
                    DateCase{"EmptyBox", {"08", "01", "", "12", "31", "2001"}, Outcome::OKDisabled},
                    DateCase{"Fraction", {"08", "1.5", "1998", "12", "31", "2001"}, Outcome::OKDisabled},
                    DateCase{"YearBeyond16Bits", {"08", "01", "1998", "12", "31", "40000"}, Outcome::OKDisabled},
                    DateCase{"StartAfterEnd", {"1", "2", "2001", "1", "1", "2001"}, Outcome::StartAfterEnd},
                    DateCase{"EqualDates", {"5", "5", "2000", "5", "5", "2000"}, Outcome::Browse},
                    DateCase{"BlankSignAndPoint", {" 9", "+5", "2000", "9.0", "09", " 2001"}, Outcome::Browse},
                    DateCase{"EqualDatesByEnter", {"5", "5", "2000", "5", "5", "2000"}, Outcome::Browse, true},
                    DateCase{"TwoDigitYears", {"8", "1", "98", "12", "31", "99"}, Outcome::Browse}),
    [](const testing::TestParamInfo<DateCase>& test) { return std::string(test.param.label); });

// Zero neither enables nor disables OK, so the same text "0" is seen with OK enabled and with OK
// disabled, depending on what was typed before it. The dialog starts enabled, x disables it, and 3
// enables it again.
TEST_F(InputsDialog, ALetterAfterAZeroDisablesOKAndAValidDateEnablesItAgain) {
    answerBrowse({}, {});
    ui.onForm<frmDURVinputs>([](frmDURVinputs& f) {
        auto& day = f.txtBDay;
        day.userType("0");
        EXPECT_TRUE(okButton(f).enabled());  // zero leaves OK as it was
        day.userType("x");
        EXPECT_FALSE(okButton(f).enabled());
        day.userType("0");
        EXPECT_FALSE(okButton(f).enabled());  // still as it was: disabled
        day.userType("3");
        EXPECT_TRUE(okButton(f).enabled());
        cancel(f);
    });
    showInputsDialog();
}

// Padding is written back into the boxes when OK is clicked: "8" becomes "08", while the year "98"
// stays as typed. It can be seen here because the cancelled browse leaves the dialog open.
TEST_F(InputsDialog, PadsMonthsAndDaysButNotYearsBeforeTheBrowse) {
    answerBrowse({}, {});
    ui.onForm<frmDURVinputs>([](frmDURVinputs& f) {
        typeDates(f, {"8", "1", "98", "1", "2", "2001"});
        okButton(f).userClick();
        EXPECT_EQ(shownDates(f), (Dates{"08", "01", "98", "01", "02", "2001"}));
        cancel(f);
    });
    showInputsDialog();
    EXPECT_EQ(browseRequests.size(), 1u);
}

TEST_F(InputsDialog, ACancelledBrowseKeepsTheDialogOpenAndTheRunCancelled) {
    // A record from an earlier run, to show that a cancelled browse neither clears nor partly
    // overwrites it.
    g_strInputs = {"from", "the", "run", "before"};
    answerBrowse({}, {});
    ui.onForm<frmDURVinputs>([](frmDURVinputs& f) {
        okButton(f).userClick();
        EXPECT_TRUE(f.isShown());
        EXPECT_TRUE(g_blnCancel);
        okButton(f).userClick();  // a second OK browses again
        cancel(f);
    });
    showInputsDialog();
    EXPECT_EQ(browseRequests.size(), 2u);
    EXPECT_EQ(g_strInputs, (std::vector<std::string>{"from", "the", "run", "before"}));
}

// Both shows use the same form instance, since Cancel leaves it loaded. The dates come back as
// typed, "3" and not "03", because OK was not clicked and so nothing was padded.
TEST_F(InputsDialog, CancelOnlyHidesSoTheNextRunShowsTheTypedDates) {
    answerBrowse({}, {});
    ui.onForm<frmDURVinputs>([](frmDURVinputs& f) {
        typeDates(f, {"3", "4", "1999", "5", "6", "2000"});
        cancel(f);
    });
    showInputsDialog();
    EXPECT_TRUE(g_blnCancel);
    EXPECT_TRUE(ui::form<frmDURVinputs>().isLoaded());

    Dates seen;
    ui.onForm<frmDURVinputs>([&](frmDURVinputs& f) {
        seen = shownDates(f);
        cancel(f);
    });
    showInputsDialog();
    EXPECT_EQ(seen, (Dates{"3", "4", "1999", "5", "6", "2000"}));
}

// The handler does not cancel after OK: with a table named, OK itself ends the dialog and unloads
// it.
TEST_F(InputsDialog, ANewTableInAnExistingGeodatabase) {
    createGeodatabase("Flows");
    answerBrowse(geodatabasePath("Flows"), "DailyFlow");
    ui.onForm<frmDURVinputs>([](frmDURVinputs& f) {
        typeDates(f, {"8", "1", "1998", "9", "30", "1998"});
        okButton(f).userClick();
    });
    showInputsDialog();

    // The whole record: six padded dates, an empty entry, the folder, the geodatabase name without
    // .mdb, whether the geodatabase exists, the table name, whether the table exists, and four
    // field positions. A table yet to be made has no positions, hence the zeros.
    EXPECT_EQ(g_strInputs, (std::vector<std::string>{"08", "01", "1998", "09", "30", "1998", "", dir.path().string(),
                                                     "Flows", "True", "DailyFlow", "False", "0", "0", "0", "0"}));
    EXPECT_FALSE(g_blnCancel);
    EXPECT_EQ(timesShown("frmDURVFields"), 0);
    EXPECT_FALSE(ui::FormRegistry::instance().exists<frmDURVinputs>());  // unloaded: the next run starts fresh
}

// geodatabasePath just builds the name, so no file is there. Against the test above, entry 9
// changes to "False"; entry 11 is "False" in both, as a table cannot exist without its
// geodatabase.
TEST_F(InputsDialog, ANewGeodatabase) {
    answerBrowse(geodatabasePath("NotYet"), "DailyFlow");
    ui.onForm<frmDURVinputs>([](frmDURVinputs& f) { okButton(f).userClick(); });
    showInputsDialog();
    ASSERT_EQ(g_strInputs.size(), 16u);
    EXPECT_EQ(g_strInputs[8], "NotYet");
    EXPECT_EQ(g_strInputs[9], "False");
    EXPECT_EQ(g_strInputs[11], "False");
    EXPECT_FALSE(g_blnCancel);
}

TEST_F(InputsDialog, AnExistingStandardTableGivesItsPositionsWithoutTheFieldDialog) {
    createGeodatabase("Flows");
    ASSERT_TRUE(MakeTSTable("DailyFlow", dir.path().string(), "Flows"));
    // Starting at -9 keeps an output that was left unset from passing for the valid position 0.
    int featureId = -9, type = -9, date = -9, value = -9;
    // The expected positions are looked up in the table just made instead of being written down
    // here, so the test holds if the standard table's field order changes.
    ASSERT_TRUE(GetTSFields(dir.path().string(), "Flows", "DailyFlow", featureId, type, date, value));

    answerBrowse(geodatabasePath("Flows"), "DailyFlow");
    ui.onForm<frmDURVinputs>([](frmDURVinputs& f) { okButton(f).userClick(); });
    showInputsDialog();

    ASSERT_EQ(g_strInputs.size(), 16u);
    EXPECT_EQ(g_strInputs[11], "True");
    EXPECT_EQ((std::vector<std::string>(g_strInputs.begin() + 12, g_strInputs.end())),
              (std::vector<std::string>{std::to_string(featureId), std::to_string(type), std::to_string(date),
                                        std::to_string(value)}));
    EXPECT_EQ(timesShown("frmDURVFields"), 0);
    EXPECT_FALSE(g_blnCancel);
}

TEST_F(InputsDialog, ALocationWithoutAFolderEndsOKWithoutAMessage) {
    for (const std::string location : {"Flows.mdb", "/x/.md"}) {
        answerBrowse(location, "DailyFlow");
        ui.onForm<frmDURVinputs>([](frmDURVinputs& f) {
            okButton(f).userClick();
            EXPECT_TRUE(f.isShown());
            cancel(f);
        });
        showInputsDialog();
        EXPECT_TRUE(messages().empty()) << location;
        EXPECT_TRUE(g_blnCancel) << location;
    }
}

// A table without the standard field names: the user maps the fields in the field dialog.
class NonStandardTable : public InputsDialog {
protected:
    // Runs after the DialogTest constructor, which clears the browse answer, so the answer set
    // here is still in force in the test. Readings has no TSTypeID, which is enough to bring up
    // the field dialog.
    NonStandardTable() {
        auto workspace = createGeodatabase("Flows");
        workspace->createTable("Readings", Fields({field("OBJECTID", FieldType::OID),
                                                   field("FeatureID", FieldType::Integer),
                                                   field("Code", FieldType::Integer),
                                                   field("TimeStamp", FieldType::Date),
                                                   field("TSDateTime", FieldType::Date),
                                                   field("tsvalue", FieldType::Double)}));
        answerBrowse(geodatabasePath("Flows"), "Readings");
    }
    // Looks the field up in the file, so expected positions include whatever columns stand before
    // it.
    int position(const std::string& field) const {
        return tableFields("Flows", "Readings").findField(field);
    }
};

// The field dialog's handler runs inside the click on OK in the period dialog. The record is
// therefore copied at three moments: when the field dialog opens, right after its OK, and, as the
// global itself, when all is closed.
TEST_F(NonStandardTable, TheFieldDialogMapsTheRolesAndItsOKLeavesFourNames) {
    std::vector<std::string> atFieldDialogLoad, rightAfterFieldOK;
    ui.onForm<frmDURVinputs>([](frmDURVinputs& f) { okButton(f).userClick(); });
    ui.onForm<frmDURVFields>([&](frmDURVFields& f) {
        atFieldDialogLoad = g_strInputs;
        EXPECT_TRUE(g_blnCancel);
        auto& typeList = f.cboFld2;
        // No preferred type name: the first long integer field, the same as the feature ID.
        EXPECT_EQ(f.cboFld1.text(), "FeatureID");
        // Both lists now hold FeatureID, which sets up the duplicate choice that OK has to refuse.
        EXPECT_EQ(typeList.text(), "FeatureID");
        EXPECT_EQ(f.cboFld3.text(), "TSDateTime");
        EXPECT_EQ(f.cboFld4.text(), "tsvalue");

        f.cmdOK.userClick();  // the duplicate choice
        ASSERT_TRUE(f.isShown());
        // A refused OK leaves the record as it was; the four names replace it only once they
        // differ.
        EXPECT_EQ(g_strInputs, atFieldDialogLoad);

        ASSERT_TRUE(typeList.userPick("Code"));
        f.cmdOK.userClick();
        // Has to be copied here, because the period dialog puts the full record back as soon as
        // this handler returns.
        rightAfterFieldOK = g_strInputs;
        EXPECT_FALSE(g_blnCancel);
    });
    showInputsDialog();

    ASSERT_EQ(atFieldDialogLoad.size(), 16u);
    EXPECT_EQ(atFieldDialogLoad[10], "Readings");
    // While the field dialog is open, entries 11 to 15 are still empty: whether the table exists
    // and the four positions are filled in after the fields are chosen.
    EXPECT_TRUE(std::all_of(atFieldDialogLoad.begin() + 11, atFieldDialogLoad.end(),
                            [](const std::string& s) { return s.empty(); }));
    const auto shownMessages = messages();
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0].title, "Must select unique fields");
    EXPECT_EQ(shownMessages[0].text, "You may not select the same field more than once.  Please select unique fields.");

    EXPECT_EQ(rightAfterFieldOK, (std::vector<std::string>{"FeatureID", "Code", "TSDateTime", "tsvalue"}));
    // Back to sixteen entries: the period dialog has turned the four names into positions, so
    // FeatureID, Code, TSDateTime and tsvalue now stand as numbers in entries 12 to 15.
    ASSERT_EQ(g_strInputs.size(), 16u);
    EXPECT_EQ(g_strInputs[11], "True");
    EXPECT_EQ((std::vector<std::string>(g_strInputs.begin() + 12, g_strInputs.end())),
              (std::vector<std::string>{std::to_string(position("FeatureID")), std::to_string(position("Code")),
                                        std::to_string(position("TSDateTime")), std::to_string(position("tsvalue"))}));
    EXPECT_FALSE(g_blnCancel);
    EXPECT_FALSE(ui::FormRegistry::instance().exists<frmDURVFields>());
}

TEST_F(NonStandardTable, CancellingTheFieldDialogKeepsThePeriodDialogOpenAndOKStartsOver) {
    int fieldShows = 0;
    ui.onForm<frmDURVinputs>([&](frmDURVinputs& f) {
        okButton(f).userClick();  // the field dialog is cancelled
        EXPECT_TRUE(f.isShown());
        EXPECT_TRUE(g_blnCancel);
        // Unlike a cancelled browse, a cancelled field dialog leaves the new record behind, with
        // entry 11 empty. Code that reads the record has to look at g_blnCancel first.
        ASSERT_EQ(g_strInputs.size(), 16u);
        EXPECT_EQ(g_strInputs[11], "");
        okButton(f).userClick();  // from the date checks and a new browse on
    });
    ui.onForm<frmDURVFields>([&](frmDURVFields& f) {
        // The first showing picks a field and cancels; the second checks that the pick is gone and
        // then goes through with OK.
        if (++fieldShows == 1) {
            f.cboFld2.userPick("Code");  // a fresh load undoes this
            f.cmdCancel.userClick();
            return;
        }
        EXPECT_EQ(f.cboFld2.text(), "FeatureID");
        f.cboFld2.userPick("Code");
        f.cmdOK.userClick();
    });
    showInputsDialog();
    EXPECT_EQ(fieldShows, 2);
    // Two requests, so the second OK did not reuse the table named in the first browse.
    EXPECT_EQ(browseRequests.size(), 2u);
    EXPECT_FALSE(g_blnCancel);
    EXPECT_EQ(g_strInputs.at(11), "True");
}

// The field dialog's OK clears the cancel flag; when the table is gone by the time the period
// dialog looks up the chosen fields, the run must not go on with the four names alone.
TEST_F(NonStandardTable, ATableGoneAfterTheFieldDialogLeavesTheRunCancelled) {
    bool stillOpen = false;
    ui.onForm<frmDURVinputs>([&](frmDURVinputs& f) {
        okButton(f).userClick();
        // Noted in an outer variable before the form is closed, so it can be checked after the
        // modal show has ended.
        stillOpen = f.isShown();
        f.userClose();
    });
    ui.onForm<frmDURVFields>([&](frmDURVFields& f) {
        f.cboFld2.userPick("Code");
        // The moment matters: the lists are already filled, so the field dialog's OK still
        // succeeds and clears the flag. The period dialog's lookup of the chosen names is then the
        // first step to miss the file.
        std::filesystem::remove(geodatabasePath("Flows"));
        f.cmdOK.userClick();
    });
    showInputsDialog();
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(messages().empty());
    // The flag must have been set again after the field dialog cleared it. A caller going by the
    // flag alone would otherwise take the four names for a full record.
    EXPECT_TRUE(g_blnCancel);
}

// Closing by the window's own button skips the Cancel handler, so the flag must still be set from
// before the field dialog was shown.
TEST_F(NonStandardTable, ClosingTheFieldDialogCountsAsCancel) {
    ui.onForm<frmDURVinputs>([](frmDURVinputs& f) {
        okButton(f).userClick();
        EXPECT_TRUE(f.isShown());
        cancel(f);
    });
    ui.onForm<frmDURVFields>([](frmDURVFields& f) { f.userClose(); });
    showInputsDialog();
    EXPECT_TRUE(g_blnCancel);
}

}  // namespace
}  // namespace durv::test
