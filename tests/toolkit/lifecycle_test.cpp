// The form lifecycle through both backends, with the same scripts and the same transcript:
// fresh instance after unload, a hidden form keeps its state, the close box, nested modal
// shows where the inner form unloads the outer one, and scripts without an answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backends.h"
#include "gis/error.h"
#include "services/services_scope.h"
#include "test_forms.h"
#include "toolkit/script_error.h"
#include "toolkit/toolkit.h"

namespace durv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs the same form scripts through both backends and expects the same outcome and transcript
// from each. A test registers what the user does on a form type, shows the form through the
// registry, and reads the results when showModal has returned or thrown. The test forms write into
// the shared outcome() record, which counts loads, unloads, clicks and changes. Expectations
// inside a script run while the window is up; those after showModal see what the show left behind.
const std::string kFirstShown = "form frmToolkitTest \"Toolkit Test\"";
const std::string kSecondShown = "form frmToolkitSecond \"Second Window\"";

class LifecycleTest : public ::testing::TestWithParam<BackendKind> {
protected:
    // outcome() is shared by all tests, so the counts of an earlier one are wiped before a backend
    // is made.
    void SetUp() override {
        outcome() = {};
        backend_ = makeBackend(GetParam());
    }
    void TearDown() override {
        ui::FormRegistry::instance().clear();  // before the backend: windows go with their forms
        backend_.reset();
    }
    Backend& backend() { return *backend_; }

private:
    ServicesScope services_;  // first: the services go after everything that uses them
    std::unique_ptr<Backend> backend_;
};

TEST_P(LifecycleTest, HiddenFormKeepsItsStateUntilUnloadedThenStartsFresh) {
    // One script serves all three shows, and this counter tells it which one it is in.
    int shows = 0;
    backend().onForm<frmToolkitTest>([&](User& user, frmToolkitTest& f) {
        ++shows;
        if (shows == 1) {
            user.type(f.txtName, "Shenandoah");
            user.pick(f.cboKind, "Monthly");
            user.click(f.cmdOK);
        } else if (shows == 2) {
            EXPECT_EQ(user.text(f.txtName), "Shenandoah");
            EXPECT_EQ(user.text(f.cboKind), "Monthly");
            user.click(f.cmdCancel);
        } else {
            // The values of a fresh instance, not the "Shenandoah" and "Monthly" that the first
            // show left.
            EXPECT_EQ(user.text(f.txtName), "Potomac");
            EXPECT_EQ(user.text(f.cboKind), "Daily");
            user.click(f.cmdCancel);
        }
    });

    ui::form<frmToolkitTest>().showModal();
    EXPECT_FALSE(outcome().cancel);
    EXPECT_EQ(outcome().name, "Shenandoah");
    EXPECT_EQ(outcome().kind, "Monthly");
    EXPECT_THAT(outcome().picks, ElementsAre("Monthly"));
    // Asking again returns the same instance. OK has hidden it but not unloaded it.
    auto& first = ui::form<frmToolkitTest>();
    EXPECT_TRUE(first.isLoaded());
    EXPECT_FALSE(first.isShown());

    first.showModal();  // hidden, still loaded: no second load, the texts as the user left them
    EXPECT_EQ(outcome().loads, 1);
    EXPECT_TRUE(outcome().cancel);

    ui::unloadForm<frmToolkitTest>();
    EXPECT_EQ(outcome().unloads, 1);
    EXPECT_FALSE(ui::FormRegistry::instance().exists<frmToolkitTest>());
    // The registry has dropped the instance that first refers to, so the form is asked for anew
    // and first is not used from here on.
    auto& fresh = ui::form<frmToolkitTest>();
    EXPECT_EQ(fresh.txtName.text(), "Potomac");
    EXPECT_EQ(fresh.cboKind.listCount(), 0);  // not loaded yet
    fresh.showModal();
    EXPECT_EQ(outcome().loads, 2);
    EXPECT_EQ(shows, 3);
    // One line per show, whether the instance was new or reused.
    EXPECT_THAT(backend().transcriptLines(), ElementsAre(kFirstShown, kFirstShown, kFirstShown));
}

TEST_P(LifecycleTest, CloseBoxUnloadsWithoutAnyButtonHandler) {
    backend().onForm<frmToolkitTest>([&](User& user, frmToolkitTest& f) {
        user.type(f.txtName, "Monocacy");
        user.closeWindow();
    });

    ui::form<frmToolkitTest>().showModal();

    EXPECT_TRUE(outcome().cancel);  // as the caller left it
    EXPECT_EQ(outcome().okClicks + outcome().cancelClicks, 0);
    EXPECT_EQ(outcome().unloads, 1);
    EXPECT_FALSE(ui::FormRegistry::instance().exists<frmToolkitTest>());
    // Asking for the form after its unload makes a new instance, which no longer has the typed
    // "Monocacy".
    EXPECT_EQ(ui::form<frmToolkitTest>().txtName.text(), "Potomac");
    EXPECT_THAT(backend().transcriptLines(), ElementsAre(kFirstShown));
}

TEST_P(LifecycleTest, InnerShowUnloadsTheOuterFormWhoseHandlerStillFinishes) {
    // The click does not return until the second window is done, so the first form is unloaded
    // while its own click handler is still running.
    backend().onForm<frmToolkitTest>([&](User& user, frmToolkitTest& f) { user.click(f.cmdNext); });
    backend().onForm<frmToolkitSecond>([&](User& user, frmToolkitSecond& f) { user.click(f.cmdUnloadFirst); });

    ui::form<frmToolkitTest>().showModal();

    // The handler of the unloaded form still has to run to its end, so its form object must stay
    // usable until then.
    EXPECT_TRUE(outcome().nextHandlerFinished);
    EXPECT_EQ(outcome().unloads, 1);
    EXPECT_FALSE(ui::FormRegistry::instance().exists<frmToolkitTest>());
    // form creates an instance if there is none, so this holds whether the second form was hidden
    // or unloaded.
    EXPECT_FALSE(ui::form<frmToolkitSecond>().isShown());
    EXPECT_THAT(backend().transcriptLines(),
                ElementsAre(kFirstShown, kSecondShown,
                            "message \"Second Window\" information: The first window is unloaded."));

    // The next use is a fresh instance with the design-time caption.
    backend().onForm<frmToolkitTest>([&](User& user, frmToolkitTest& f) {
        EXPECT_EQ(user.text(f.lblTitle), "Gage and name");
        user.click(f.cmdCancel);
    });
    ui::form<frmToolkitTest>().showModal();
    // One load for the unloaded instance and one for its replacement.
    EXPECT_EQ(outcome().loads, 2);
}

TEST_P(LifecycleTest, InnerShowReturningLeavesTheOuterFormShown) {
    int firstShows = 0;
    backend().onForm<frmToolkitTest>([&](User& user, frmToolkitTest& f) {
        ++firstShows;
        user.click(f.cmdNext);
        // Reached after the second window has closed. The outer window must still be up and able
        // to take further clicks.
        EXPECT_TRUE(f.isShown());
        EXPECT_EQ(user.text(f.lblTitle), "Back from the second window");
        user.click(f.cmdOK);
    });
    backend().onForm<frmToolkitSecond>([&](User& user, frmToolkitSecond& f) { user.click(f.cmdClose); });

    ui::form<frmToolkitTest>().showModal();

    // Coming back from the inner window continues the same script and does not start it again.
    EXPECT_EQ(firstShows, 1);
    EXPECT_FALSE(outcome().cancel);
    EXPECT_THAT(backend().transcriptLines(), ElementsAre(kFirstShown, kSecondShown));
}

TEST_P(LifecycleTest, TypingFiresKeyPressAndChangeAndEnterRunsOkOnce) {
    backend().onForm<frmToolkitTest>([&](User& user, frmToolkitTest& f) {
        user.type(f.txtName, "");
        EXPECT_FALSE(f.cmdOK.enabled());
        user.pressEnter(f.txtName);  // OK is disabled: nothing happens
        EXPECT_TRUE(f.isShown());
        user.type(f.txtName, "Rio");
        user.pressEnter(f.txtName);
    });

    ui::form<frmToolkitTest>().showModal();

    // Clearing the box gives 8, the Enter that has no effect gives 13, then come the three letters
    // and the last 13. Enter reaches the key handler even while OK is disabled.
    EXPECT_THAT(outcome().keys, ElementsAre(8, 13, 'R', 'i', 'o', 13));
    EXPECT_EQ(outcome().changes, 4);  // "", "R", "Ri", "Rio"
    EXPECT_EQ(outcome().okClicks, 1);  // no default button clicks it a second time
    EXPECT_EQ(outcome().name, "Rio");
}

TEST_P(LifecycleTest, WindowWithoutAnAnswerFailsWithWhatItShowed) {
    // Nothing is registered for the second form, so the failure starts in the inner show and has
    // to pass through the click handler and the outer show.
    backend().onForm<frmToolkitTest>([&](User& user, frmToolkitTest& f) { user.click(f.cmdNext); });

    try {
        ui::form<frmToolkitTest>().showModal();
        FAIL() << "the show returned";
    } catch (const ui::ScriptError& e) {
        // The error describes the window and its controls, which tells the writer of a script what
        // there was to answer.
        EXPECT_THAT(e.what(), HasSubstr("no answer for the window frmToolkitSecond \"Second Window\""));
        EXPECT_THAT(e.what(), HasSubstr("label lblInfo \"The first window can be unloaded from here.\""));
        EXPECT_THAT(e.what(), HasSubstr("button cmdUnloadFirst \"Unload First\""));
    }
    // A window is entered in the transcript when it is shown, so the one that failed is listed
    // too.
    EXPECT_THAT(backend().transcriptLines(), ElementsAre(kFirstShown, kSecondShown));
}

TEST_P(LifecycleTest, WindowLeftOpenByItsScriptFails) {
    // The script types and returns without a button or the close box, which would otherwise keep a
    // modal window waiting forever.
    backend().onForm<frmToolkitTest>([&](User& user, frmToolkitTest& f) { user.type(f.txtName, "Anacostia"); });

    EXPECT_THROW(
        {
            try {
                ui::form<frmToolkitTest>().showModal();
            } catch (const ui::ScriptError& e) {
                EXPECT_THAT(e.what(), HasSubstr("left the window open: frmToolkitTest \"Toolkit Test\""));
                EXPECT_THAT(e.what(), HasSubstr("text box txtName \"Anacostia\""));
                EXPECT_THAT(e.what(), HasSubstr("list cboKind [\"Daily\", \"Monthly\", \"Annual\"] picked \"Daily\""));
                // Rethrown so that EXPECT_THROW around the block still sees the error after its
                // text was checked.
                throw;
            }
        },
        ui::ScriptError);
    // The failed show must also take the window down.
    EXPECT_FALSE(ui::form<frmToolkitTest>().isShown());
}

TEST_P(LifecycleTest, InputBoxTakesTheScriptsAnswerAndFailsWithoutOne) {
    backend().setNextAnswer("01646500");
    // The scripted answer wins over the default "01638500", which appears only in brackets in the
    // transcript.
    EXPECT_EQ(ui::InputBox("Site number?", "Gage", "01638500"), "01646500");
    EXPECT_THROW(ui::InputBox("Site number?", "Gage"), ui::ScriptError);
    // One line for two calls: an input box that fails for want of an answer is not recorded.
    EXPECT_THAT(backend().transcriptLines(), ElementsAre("input \"Gage\": Site number? [01638500] -> 01646500"));
}

TEST_P(LifecycleTest, HandlerFailureLeavesTheShow) {
    backend().onForm<frmToolkitFailing>([&](User& user, frmToolkitFailing& f) { user.click(f.cmdFail); });
    try {
        ui::form<frmToolkitFailing>().showModal();
        FAIL() << "the show returned";
    } catch (const HostError& e) {
        // The error that the click handler threw has to come out of showModal with its type and
        // number intact, through either backend.
        EXPECT_EQ(e.number(), err::ObjectNotSet);
    }
    EXPECT_FALSE(ui::form<frmToolkitFailing>().isShown());
}

TEST_P(LifecycleTest, FailureInTheInnerShowAfterItUnloadedTheOuterFormLeavesBothShows) {
    backend().onForm<frmToolkitTest>([&](User& user, frmToolkitTest& f) { user.click(f.cmdNext); });
    backend().onForm<frmToolkitSecond>([&](User& user, frmToolkitSecond& f) {
        // Replaces the button's handler on the shown instance, so that unloading the first form
        // and failing happen in one click, two shows deep.
        static_cast<frmToolkitSecond&>(f).cmdClose.onClick = [] {
            ui::unloadForm<frmToolkitTest>();
            throw HostError(err::ObjectNotSet, "Object variable not set");
        };
        user.click(f.cmdClose);
    });
    try {
        ui::form<frmToolkitTest>().showModal();
        FAIL() << "the show returned";
    } catch (const HostError& e) {
        EXPECT_EQ(e.number(), err::ObjectNotSet);
    }
    // Here the error ends the outer click handler early, unlike the test where the inner window
    // returns normally. Its form has been unloaded by then, so the unwinding must not depend on
    // the registry still holding it.
    EXPECT_FALSE(outcome().nextHandlerFinished);
    EXPECT_EQ(outcome().unloads, 1);
    EXPECT_FALSE(ui::FormRegistry::instance().exists<frmToolkitTest>());
    EXPECT_FALSE(ui::form<frmToolkitSecond>().isShown());
}

INSTANTIATE_TEST_SUITE_P(Backends, LifecycleTest, ::testing::Values(BackendKind::Scripted, BackendKind::QtWidgets),
                         [](const auto& test) { return backendName(test.param); });

}  // namespace
}  // namespace durv::test
