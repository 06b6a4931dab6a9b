// The scripted backend's own duties: the transcript lines, the message echo, sticky
// failures, waiting on the event loop; and the lifecycle rules no window system is needed for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTimer>

#include "backends.h"
#include "platform/scripted/scripted_toolkit.h"
#include "services/services_scope.h"
#include "test_forms.h"

namespace durv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ui::Icon;
using platform::scripted::ScriptedToolkit;
using ui::TranscriptEntry;

// Checks how transcript entries are written as text, then runs forms without a window system. A
// form test registers a script with onForm and calls showModal; the script works the controls, the
// form's handlers write to the shared outcome(), and the test reads that once the form has hidden
// itself. The script must be registered before the form is shown. The last tests use a form that
// hides, unloads or throws from its load handler, and so need no script.
struct LineCase {
    TranscriptEntry entry;
    std::string line;
};

class TranscriptLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(TranscriptLineTest, WritesOneLine) { EXPECT_EQ(ui::transcriptLine(GetParam().entry), GetParam().line); }

// The third case turns a real carriage return and line feed into the visible characters \r\n, so
// an entry with a line break still takes one line. Without an icon no icon word is written. In the
// input cases the entry holds the answer before the default, but the line prints the default
// first: DURV_TS and TSTable give "[TSTable] -> DURV_TS".
INSTANTIATE_TEST_SUITE_P(
    Entries, TranscriptLineTest,
    ::testing::Values(
        LineCase{{TranscriptEntry::Kind::Form, "DURV Inputs", "frmDURVinputs"}, "form frmDURVinputs \"DURV Inputs\""},
        LineCase{{TranscriptEntry::Kind::Form, "Help:  DURV Data Retrieval", "frmHelpDURVLayers"},
                 "form frmHelpDURVLayers \"Help:  DURV Data Retrieval\""},
        LineCase{{TranscriptEntry::Kind::Message, "MakeTSTable", "Failed\r\nMakeTSTable S.3"},
                 "message \"MakeTSTable\": Failed\\r\\nMakeTSTable S.3"},
        LineCase{{TranscriptEntry::Kind::Message, "DURV", "Done", Icon::Information},
                 "message \"DURV\" information: Done"},
        LineCase{{TranscriptEntry::Kind::Message, "Dates", "Bad date", Icon::Exclamation},
                 "message \"Dates\" exclamation: Bad date"},
        LineCase{{TranscriptEntry::Kind::Input, "Name", "Table name?", Icon::None, "DURV_TS", "TSTable"},
                 "input \"Name\": Table name? [TSTable] -> DURV_TS"},
        LineCase{{TranscriptEntry::Kind::Input, "Name", "Table name?", Icon::None, "", ""},
                 "input \"Name\": Table name? [] -> "}));

class ScriptedToolkitTest : public ::testing::Test {
protected:
    // outcome() is one static object for the whole process, so without this reset the click counts
    // and names of an earlier test would carry over.
    void SetUp() override { outcome() = {}; }
    ServicesScope services_;  // first: the services go after everything that uses them
    ScriptedToolkit ui_;
};

TEST_F(ScriptedToolkitTest, InstallsItselfWhileItLives) {
    EXPECT_EQ(ui::installedToolkit(), &ui_);
    {
        ScriptedToolkit inner;
        EXPECT_EQ(ui::installedToolkit(), &inner);
    }
    // The end of the inner toolkit leaves none installed; it does not bring back ui_, although ui_
    // is still alive. Putting an earlier toolkit back is the work of ServicesScope.
    EXPECT_EQ(ui::installedToolkit(), nullptr);
}

TEST_F(ScriptedToolkitTest, MessageBoxesAreEchoedAndRecordedWithTheTitleShown) {
    std::vector<std::string> echoed;
    ui_.onMessage([&](const ui::MessageBoxRequest& request) { echoed.push_back(request.prompt); });
    ui::MsgBox("Rows written: 12");
    ui::MsgBox("Start date not valid", Icon::Exclamation, "Dates");
    EXPECT_THAT(echoed, ElementsAre("Rows written: 12", "Start date not valid"));
    // The first box was given no title, so the transcript holds the default "DURV" that would be
    // shown, not an empty title.
    EXPECT_THAT(ui_.transcriptLines(),
                ElementsAre("message \"DURV\": Rows written: 12", "message \"Dates\" exclamation: Start date not valid"));
}

TEST_F(ScriptedToolkitTest, ATypedScriptReachesTheControlsByMember) {
    ui_.onForm<frmToolkitTest>([](frmToolkitTest& form) {
        // The text box starts with "Potomac"; the name expected below is "Monocacy" alone, so
        // typing replaces the text and does not append to it.
        form.txtName.userType("Monocacy");
        form.cmdOK.userClick();
    });
    ui::form<frmToolkitTest>().showModal();
    EXPECT_EQ(outcome().okClicks, 1);
    EXPECT_EQ(outcome().name, "Monocacy");
}

TEST_F(ScriptedToolkitTest, OfATypedAndANamedScriptTheOneSetLastAnswers) {
    std::vector<std::string> answered;
    const auto typed = [&](frmToolkitTest& form) {
        answered.push_back("typed");
        form.cmdCancel.userClick();
    };
    const auto named = [&](ui::Form& form) {
        answered.push_back("named");
        form.control<ui::CommandButton>("cmdCancel").userClick();
    };
    // Both scripts are for the same form. The named one is set second and answers the first show;
    // setting the typed one again makes it the latest, so it answers the second.
    ui_.onForm<frmToolkitTest>(typed);
    ui_.onForm("frmToolkitTest", named);
    ui::form<frmToolkitTest>().showModal();
    ui_.onForm<frmToolkitTest>(typed);
    ui::form<frmToolkitTest>().showModal();
    EXPECT_THAT(answered, ElementsAre("named", "typed"));
}

TEST_F(ScriptedToolkitTest, FailureSticksThroughCodeThatCatchesEverything) {
    // Next shows frmToolkitSecond, which has no script here. That is the failure, and it comes out
    // through the click handler and the outer showModal.
    ui_.onForm<frmToolkitTest>([](frmToolkitTest& form) { form.cmdNext.userClick(); });
    // Like a routine that reports every failure in a message box and goes on.
    try {
        ui::form<frmToolkitTest>().showModal();
    } catch (const std::exception& e) {
        // Reporting the caught error fails in turn, because the toolkit keeps refusing calls after
        // its first failure. A catch-all in the code under test therefore cannot hide a missing
        // script.
        EXPECT_THROW(ui::MsgBox(e.what()), ui::ScriptError);
    }
    // ASSERT and not EXPECT, since the next line dereferences the failure.
    ASSERT_TRUE(ui_.failure());
    EXPECT_THAT(*ui_.failure(), HasSubstr("frmToolkitSecond"));
    EXPECT_THROW(ui::InputBox("Again?"), ui::ScriptError);
    ui_.clearFailure();
    // An exception here would fail the test, so the plain call is the check that clearing works.
    ui::MsgBox("fine again");
}

TEST_F(ScriptedToolkitTest, WaitUntilKeepsTheEventLoopRunning) {
    application();
    bool fired = false;
    // The timer can fire only if waitUntil processes events while it waits; a wait that merely
    // slept would run out its five seconds and return false.
    QTimer::singleShot(20, [&] { fired = true; });
    EXPECT_TRUE(ui_.waitUntil([&] { return fired; }, std::chrono::seconds(5)));
    EXPECT_FALSE(ui_.waitUntil([] { return false; }, std::chrono::milliseconds(30)));
}

TEST_F(ScriptedToolkitTest, DoEventsProcessesWhatIsPending) {
    application();
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    ui::DoEvents();
    EXPECT_TRUE(fired);
}

// A form that gives up while loading, as the download window does when its loading fails.
class frmGivesUp : public ui::Form {
public:
    frmGivesUp() : ui::Form("frmGivesUp", "Gives Up", 1500, 1500) {}
    // Read when the form loads, so a test sets it between ui::form, which creates the form without
    // loading it, and showModal.
    enum class How { Hide, Unload, Throw } how = How::Hide;

protected:
    void onLoad() override {
        switch (how) {
            case How::Hide: hide(); break;
            case How::Unload: unload(); break;
            case How::Throw: throw std::runtime_error("load failed");
        }
    }
};

TEST_F(ScriptedToolkitTest, FormHiddenOrUnloadedByItsLoadHandlerIsNotShown) {
    ui::form<frmGivesUp>().showModal();  // no script needed: nothing is shown
    EXPECT_TRUE(ui::form<frmGivesUp>().isLoaded());
    EXPECT_FALSE(ui::form<frmGivesUp>().isShown());

    // Drops the instance that hid itself. The next ui::form makes a new one with how back at Hide,
    // so it has to be set again.
    ui::unloadForm<frmGivesUp>();
    ui::form<frmGivesUp>().how = frmGivesUp::How::Unload;
    ui::form<frmGivesUp>().showModal();
    EXPECT_FALSE(ui::FormRegistry::instance().exists<frmGivesUp>());
    // Neither attempt left a form entry, as an entry would mean the form had been shown.
    EXPECT_TRUE(ui_.transcript().empty());
}

TEST_F(ScriptedToolkitTest, FormWhoseLoadFailsStaysUnloaded) {
    // The reference is used again after the throw: a failed load leaves the instance in place,
    // only not loaded.
    auto& form = ui::form<frmGivesUp>();
    form.how = frmGivesUp::How::Throw;
    EXPECT_THROW(form.showModal(), std::runtime_error);
    EXPECT_FALSE(form.isLoaded());
    EXPECT_FALSE(form.isShown());
}

TEST_F(ScriptedToolkitTest, ShowingAShownFormIsAnError) {
    ui_.onForm<frmToolkitTest>([](frmToolkitTest& form) {
        // The script runs while the form is already shown, so this call is the second show. The
        // outer one ends with hide().
        EXPECT_THROW(form.showModal(), std::logic_error);
        form.hide();
    });
    ui::form<frmToolkitTest>().showModal();
}

TEST_F(ScriptedToolkitTest, ReleasedFormLivesOnUntilItsShowEnds) {
    ui_.onForm<frmToolkitTest>([](frmToolkitTest& form) {
        // Takes the form out of the registry in the middle of its own show. The instance must last
        // until showModal returns, because the script and the OK handler still use its controls.
        ui::releaseForm<frmToolkitTest>();
        EXPECT_FALSE(ui::FormRegistry::instance().exists<frmToolkitTest>());
        form.txtName.userType("still here");
        form.cmdOK.userClick();
    });
    ui::form<frmToolkitTest>().showModal();
    EXPECT_EQ(outcome().name, "still here");
    EXPECT_EQ(ui::form<frmToolkitTest>().txtName.text(), "Potomac");  // a new instance
}

}  // namespace
}  // namespace durv::test
