// The download window on the scripted backend with a browser of the tests' own: design,
// loading, the progress label, completion, the two buttons and the close box.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

#include "fake_browser.h"
#include "platform/scripted/scripted_toolkit.h"
#include "retrieval/frmSplash.h"
#include "runstate/modGlobals.h"
#include "services/services_scope.h"
#include "toolkit/clipboard.h"

namespace durv {
namespace {

using test::FakeBrowser;
using namespace std::chrono_literals;

// Runs the real window on a scripted toolkit with a fake browser. A test hands show() a script
// that plays the user and the network while the window is up, then checks the window's flags, the
// global cancel flag, the clipboard and what the browser recorded.
class FrmSplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        record = FakeBrowser::install();
        record->page = "# rdb\r\nline\r\n";
        // A known text on the clipboard lets a test tell a download that copied its page from one
        // that left the clipboard alone.
        ui::clipboard().setText("what was there before");
        g_blnCancel = false;
    }

    // Shows the window for the URL with the script acting on it; returns the instance.
    std::shared_ptr<frmSplash> show(const std::string& url, std::function<void(frmSplash&)> script,
                                    const std::string& gage = "01646500") {
        auto& f = ui::form<frmSplash>();
        // Keeps the window alive after showModal, even when the close box has unloaded it, so that
        // tests can still read its flags.
        auto keep = std::static_pointer_cast<frmSplash>(f.shared_from_this());
        // The script has to be registered before showModal, which doesn't return until the window
        // is hidden or closed. A script must therefore end the showing itself, with a button, the
        // close box, a completed page or a failure.
        toolkit.onForm<frmSplash>([script](frmSplash& form) { script(static_cast<frmSplash&>(form)); });
        f.URL(url);
        f.Gage(gage);
        f.showModal();
        return keep;
    }

    static std::string progressLabel(const frmSplash& f) { return f.lblProg.caption(); }

    ServicesScope services;  // first: the services go after everything that uses them
    platform::scripted::ScriptedToolkit toolkit;
    std::shared_ptr<FakeBrowser::Record> record;
};

TEST_F(FrmSplashTest, HasTheDesignOfTheWindow) {
    // Built directly and never shown, so the captions are those of the design, before a station or
    // any progress replaces them.
    frmSplash f;
    EXPECT_EQ(f.caption(), "Retrieving Data");
    EXPECT_EQ(f.clientWidth(), 2784);
    EXPECT_EQ(f.clientHeight(), 3120);
    struct Expected {
        const char* name;
        ui::ControlKind kind;
        const char* text;
        ui::Rect rect;
    };
    // Positions and sizes are compared exactly. lblQuota starts at 2910 and is 210 high, so it
    // ends at 3120, right on the lower edge of the client area.
    const Expected expected[] = {
        {"Label1", ui::ControlKind::Label, "Retrieving DURV Data", {240, 120, 2295, 375}},
        {"Image1", ui::ControlKind::Picture, "", {240, 480, 2295, 1050}},
        {"lblProg", ui::ControlKind::Label, "0 % Complete", {240, 1680, 2175, 255}},
        {"lblGageID", ui::ControlKind::Label, "Station ID", {240, 2040, 2175, 255}},
        {"cmdCancelGage", ui::ControlKind::CommandButton, "Cancel Current Gage", {240, 2400, 1095, 495}},
        {"cmdCancelAll", ui::ControlKind::CommandButton, "Cancel All Gages", {1440, 2400, 1095, 495}},
        {"Web1", ui::ControlKind::Embedded, "", {960, 3600, 855, 495}},
        {"lblQuota", ui::ControlKind::Label, "", {240, 2910, 2295, 210}},
    };
    // The loop below looks controls up by name and would not notice an additional one, so the
    // count is checked first.
    ASSERT_EQ(f.controls().size(), std::size(expected));
    for (const auto& e : expected) {
        const ui::Control* c = f.find(e.name);
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_EQ(c->kind(), e.kind) << e.name;
        const ui::Rect& r = c->geometry();
        EXPECT_EQ((std::array{r.left, r.top, r.width, r.height}),
                  (std::array{e.rect.left, e.rect.top, e.rect.width, e.rect.height}))
            << e.name;
        // Text is compared for labels and buttons alone. For the picture and the browser the empty
        // text in the table is a filler that nothing checks.
        if (auto* l = dynamic_cast<const ui::Label*>(c)) {
            EXPECT_EQ(l->caption(), e.text);
        }
        if (auto* b = dynamic_cast<const ui::CommandButton*>(c)) {
            EXPECT_EQ(b->caption(), e.text);
        }
    }
    EXPECT_TRUE(f.Label1.bold());
    EXPECT_FALSE(f.Image1.image().empty());
    // The browser lies below the client area: the page is never seen.
    EXPECT_GE(f.find("Web1")->geometry().top, f.clientHeight());
}

struct CaptionCase {
    std::int64_t p;
    std::int64_t m;
    const char* caption;
};

class ProgressCaption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(ProgressCaption, IsThePercentageInItsShortestForm) {
    EXPECT_EQ(frmSplash::progressCaption(GetParam().p, GetParam().m), GetParam().caption);
}

// At this value a multiplication by 100 would overflow even 64-bit integers, so the last case
// rules out an integer product in the calculation.
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

// The thirds fix the form at 15 significant digits with the last one rounded: 33.3333333333333 but
// 66.6666666666667. Exact results carry no trailing zeros or point, as in 12.5 and 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressCaption,
    ::testing::Values(CaptionCase{1, 3, "33.3333333333333 % Complete"}, CaptionCase{2, 3, "66.6666666666667 % Complete"},
                      CaptionCase{3, 3, "100 % Complete"}, CaptionCase{0, 7, "0 % Complete"},
                      CaptionCase{1, 8, "12.5 % Complete"},
                      // Beyond the 32-bit product p x 100 (p above 21,474,836): still a percentage.
                      CaptionCase{30000000, 60000000, "50 % Complete"},
                      CaptionCase{std::int64_t{3} << 40, std::int64_t{4} << 40, "75 % Complete"},
                      CaptionCase{kMax64, kMax64, "100 % Complete"}));

TEST_F(FrmSplashTest, LoadingShowsTheStationAndNavigatesCountingTheRunAsCancelled) {
    bool cancelWhileWaiting = false;
    auto f = show("http://127.0.0.1:1/durv/discharge?site_no=01646500", [&](frmSplash& w) {
        EXPECT_EQ(w.lblGageID.caption(), "Station ID 01646500");
        // The flag is copied while the window is still up, because the button on the next line
        // ends the showing. SetUp cleared it, so a true here was set by the window.
        cancelWhileWaiting = g_blnCancel;
        w.cmdCancelAll.userClick();
    });
    EXPECT_TRUE(cancelWhileWaiting);
    EXPECT_EQ(record->navigated, std::vector<std::string>{"http://127.0.0.1:1/durv/discharge?site_no=01646500"});
}

// Without a URL the browser is never sent anywhere, so no progress can end the showing. The window
// stays up until the script clicks.
TEST_F(FrmSplashTest, AnEmptyUrlLoadsNothingAndWaitsForAButton) {
    auto f = show("", [&](frmSplash& w) {
        EXPECT_TRUE(w.isShown());
        w.cmdCancelGage.userClick();
    });
    EXPECT_TRUE(record->navigated.empty());
    EXPECT_TRUE(f->g_blnWebErr);
}

TEST_F(FrmSplashTest, NotificationsWithMaximumZeroOrLessChangeNothing) {
    auto f = show("http://x", [&](frmSplash& w) {
        record->current->notify(1, 4);
        ASSERT_EQ(progressLabel(w), "25 % Complete");
        // With the ready state already complete, nothing but the maximum keeps the next two
        // notifications from finishing the download. For 0 of 0 the progress even equals the
        // maximum.
        record->current->state = ui::READYSTATE_COMPLETE;
        record->current->notify(0, 0);
        record->current->notify(5, -1);
        EXPECT_EQ(progressLabel(w), "25 % Complete");
        EXPECT_TRUE(w.isShown());
        w.cmdCancelAll.userClick();
    });
    EXPECT_TRUE(record->commands.empty());
}

TEST_F(FrmSplashTest, ProgressAtTheMaximumBeforeReadyStateFourDoesNotCompleteALaterOneDoes) {
    auto f = show("http://x", [&](frmSplash& w) {
        // Progress has reached the maximum, but the ready state hasn't been set to complete. The
        // label may say 100 %, yet nothing is copied and the run still counts as cancelled.
        record->current->notify(100, 100);
        EXPECT_EQ(progressLabel(w), "100 % Complete");
        EXPECT_TRUE(w.isShown());
        EXPECT_TRUE(record->commands.empty());
        EXPECT_TRUE(g_blnCancel);
        record->current->complete();
        EXPECT_FALSE(w.isShown());
    });
    EXPECT_FALSE(f->g_blnWebErr);
    EXPECT_FALSE(g_blnCancel);
    // Select-all, then copy into a cleared clipboard.
    EXPECT_EQ(record->commands, (std::vector<int>{ui::OLECMDID_SELECTALL, ui::OLECMDID_COPY}));
    // Holds what was on the clipboard at the moment of each copy. One empty entry shows that there
    // was a single copy and that the old text had been cleared before it.
    EXPECT_EQ(record->clipboardAtCopy, std::vector<std::string>{""});
    EXPECT_EQ(ui::clipboard().text(), record->page);
}

TEST_F(FrmSplashTest, AHugePageCompletesInsteadOfOverflowing) {
    auto f = show("http://x", [&](frmSplash& w) {
        record->current->state = ui::READYSTATE_COMPLETE;
        // 300 shifted by 20 is 314,572,800, and 100 times that is far above the 32-bit range. The
        // ready state is complete, so this one notification has to finish the download.
        record->current->notify(std::int64_t{300} << 20, std::int64_t{300} << 20);
        EXPECT_FALSE(w.isShown());
    });
    EXPECT_FALSE(f->g_blnWebErr);
    EXPECT_FALSE(g_blnCancel);
}

// The two flags together tell the caller how the window ended. Giving up one gage sets g_blnWebErr
// and clears g_blnCancel, so the run can go on; Cancel All leaves them the other way round; a
// completed page clears both.
TEST_F(FrmSplashTest, CancelCurrentGageStopsAndGivesUpTheGage) {
    auto f = show("http://x", [&](frmSplash& w) { w.cmdCancelGage.userClick(); });
    EXPECT_EQ(record->stops, 1);
    EXPECT_TRUE(f->g_blnWebErr);
    EXPECT_FALSE(g_blnCancel);
    EXPECT_TRUE(f->isLoaded());  // hidden, not unloaded
    EXPECT_EQ(ui::clipboard().text(), "what was there before");
}

TEST_F(FrmSplashTest, CancelAllGagesStopsAndCancelsTheRun) {
    auto f = show("http://x", [&](frmSplash& w) { w.cmdCancelAll.userClick(); });
    EXPECT_EQ(record->stops, 1);
    EXPECT_FALSE(f->g_blnWebErr);
    EXPECT_TRUE(g_blnCancel);
    EXPECT_TRUE(f->isLoaded());
}

// The flag is raised when loading starts, and closing the window does not lower it. That leaves
// the same pair of flags as Cancel All, but the window is unloaded instead of hidden.
TEST_F(FrmSplashTest, TheCloseBoxSetsNothingSoTheRunEnds) {
    auto f = show("http://x", [&](frmSplash& w) { w.userClose(); });
    EXPECT_FALSE(f->isLoaded());
    EXPECT_FALSE(f->g_blnWebErr);
    EXPECT_TRUE(g_blnCancel);
    EXPECT_EQ(record->current, nullptr);  // the browser went with the window
}

TEST_F(FrmSplashTest, AFailureOfTheTransferGivesUpTheGage) {
    auto f = show("http://x", [&](frmSplash& w) {
        record->current->failNavigation();
        EXPECT_FALSE(w.isShown());
    });
    EXPECT_TRUE(f->g_blnWebErr);
    EXPECT_FALSE(g_blnCancel);
    EXPECT_EQ(ui::clipboard().text(), "what was there before");
}

TEST_F(FrmSplashTest, AFailureWhileCompletingGivesUpTheGage) {
    // Set before the showing, so the select-all and copy that follow completion fail. An error
    // this late must still end as a given-up gage and not as a cancelled run.
    record->failCommands = true;
    auto f = show("http://x", [&](frmSplash&) { record->current->complete(); });
    EXPECT_TRUE(f->g_blnWebErr);
    EXPECT_FALSE(g_blnCancel);
}

TEST_F(FrmSplashTest, AFailureWhileLoadingGivesUpTheGageWithoutWaiting) {
    // SetUp installed a fake browser; taking the factory away makes the load itself fail. The
    // window must then return at once, with the flags of a given-up gage, because there is nothing
    // to wait for.
    ui::setBrowserFactory(nullptr);  // no browser component installed
    bool scriptRan = false;
    auto f = show("http://x", [&](frmSplash& w) {
        scriptRan = true;
        w.cmdCancelAll.userClick();
    });
    EXPECT_FALSE(scriptRan);
    EXPECT_TRUE(f->g_blnWebErr);
    EXPECT_FALSE(g_blnCancel);
}

TEST_F(FrmSplashTest, EveryShowingStartsFromAFreshLoad) {
    auto first = show("http://x", [&](frmSplash& w) {
        record->current->notify(1, 2);
        w.cmdCancelGage.userClick();
    });
    // Cancelling the gage only hid the window. Without the unload, the next showing would get the
    // same instance, with its label at 50 % and its error flag set.
    ui::unloadForm<frmSplash>();
    auto second = show("http://y", [&](frmSplash& w) {
        EXPECT_EQ(progressLabel(w), "0 % Complete");
        EXPECT_FALSE(w.g_blnWebErr);
        w.cmdCancelAll.userClick();
    }, "02035000");
    // first still holds the old window, so its address can't have been reused and the comparison
    // really tells two instances apart.
    EXPECT_NE(first, second);
    EXPECT_EQ(record->navigated, (std::vector<std::string>{"http://x", "http://y"}));
}

}  // namespace
}  // namespace durv
