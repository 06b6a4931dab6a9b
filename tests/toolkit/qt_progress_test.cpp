// The host's progress dialog, cancel tracker and mouse cursor on Qt: shown only when told,
// the cancel button takes effect through the tracker's question, which processes events at
// most every 20 ms.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QProgressDialog>
#include <QPushButton>

#include <thread>

#include "backends.h"
#include "platform/qtwidgets/qt_progress.h"
#include "services/services_scope.h"

namespace durv::test {
namespace {

using platform::qtwidgets::QtCancelTracker;
using platform::qtwidgets::QtProgressDialog;

// Tests the Qt progress dialog, cancel tracker and mouse cursor by calling them as host code would
// and then reading the real Qt widgets underneath. A dialog is built on a tracker, and a cancel
// made in the dialog shows up as the answer of that tracker's continues(). Since continues() is
// also where queued events get processed, the tests of queued clicks must control the time between
// questions. The cursor test instead watches the application-wide override cursor, which has to be
// clear before and after.
class QtProgressTest : public ::testing::Test {
protected:
    QtProgressTest() { application(); }

    // Lets the tracker's next question process events.
    static void pastInterval() { std::this_thread::sleep_for(QtCancelTracker::kEventInterval + std::chrono::milliseconds(5)); }

    static QPushButton& cancelButton(QtProgressDialog& progress) {
        // The search is by type alone and goes through all descendants, so it relies on the cancel
        // button being the dialog's push button.
        auto* button = progress.dialog().findChild<QPushButton*>();
        EXPECT_NE(button, nullptr);
        return *button;
    }
};

TEST_F(QtProgressTest, DialogShowsWhatItIsToldAndOnlyWhenTold) {
    QtCancelTracker tracker;
    QtProgressDialog progress(tracker, nullptr);
    progress.setRange(0, 36500);
    progress.setPosition(0);
    progress.setAnimation(0);
    progress.setCancelEnabled(true);
    progress.setTitle("Reading USGS Data");
    progress.setDescription("Station 01646500");
    progress.setPosition(12000);
    // Range, position, title and text have all been set by now, and none of them may bring the
    // window up; only show() does.
    EXPECT_FALSE(progress.dialog().isVisible());

    progress.show();
    EXPECT_TRUE(progress.dialog().isVisible());
    EXPECT_EQ(progress.dialog().windowTitle(), "Reading USGS Data");
    EXPECT_EQ(progress.dialog().labelText(), "Station 01646500");
    EXPECT_EQ(progress.dialog().maximum(), 36500);
    EXPECT_EQ(progress.dialog().value(), 12000);
    EXPECT_TRUE(cancelButton(progress).isEnabled());

    progress.setPosition(36500);  // the maximum neither resets nor closes it
    EXPECT_TRUE(progress.dialog().isVisible());
    EXPECT_EQ(progress.dialog().value(), 36500);
    progress.setCancelEnabled(false);
    EXPECT_FALSE(cancelButton(progress).isEnabled());
    progress.hide();
    EXPECT_FALSE(progress.dialog().isVisible());
}

TEST_F(QtProgressTest, BarShowsTheLatestPositionWhenShownAndAtTheEnd) {
    QtCancelTracker tracker;
    QtProgressDialog progress(tracker, nullptr);
    progress.setRange(0, 1000);
    // These 700 updates come while the dialog is hidden; show() must then display the last one,
    // 700, whatever was drawn before.
    for (int position = 1; position <= 700; ++position) progress.setPosition(position);
    progress.show();
    EXPECT_EQ(progress.dialog().value(), 700);
    for (int position = 701; position <= 1000; ++position) progress.setPosition(position);
    EXPECT_EQ(progress.dialog().value(), 1000);
}

TEST_F(QtProgressTest, RangesBeyondTheBarsIntAreScaled) {
    QtCancelTracker tracker;
    QtProgressDialog progress(tracker, nullptr);
    // 2^40 is far above the largest 32-bit int, 2147483647, so neither the range nor the position
    // fits Qt's bar unscaled.
    const std::int64_t big = std::int64_t{1} << 40;
    progress.setRange(0, big);
    progress.setPosition(big / 2);
    const auto& bar = progress.dialog();
    EXPECT_GT(bar.maximum(), 0);
    // Only the ratio is checked, as the scaled maximum is the dialog's own choice; the tolerance
    // leaves room for rounding to whole bar steps.
    EXPECT_NEAR(static_cast<double>(bar.value()) / bar.maximum(), 0.5, 1e-6);
    progress.setPosition(big * 2);  // clamped
    EXPECT_EQ(bar.value(), bar.maximum());
}

TEST_F(QtProgressTest, CancelButtonTakesEffectThroughTheTrackersQuestion) {
    QtCancelTracker tracker;
    QtProgressDialog progress(tracker, nullptr);
    progress.setRange(0, 100);
    progress.show();
    // Taken before the first question, so the time measured below is never shorter than the time
    // since that question.
    const auto firstAsked = std::chrono::steady_clock::now();
    ASSERT_TRUE(tracker.continues());

    // The user's click waits in the event queue until someone processes events.
    QMetaObject::invokeMethod(&cancelButton(progress), &QPushButton::click, Qt::QueuedConnection);
    const bool goesOn = tracker.continues();
    // Only a second question within the interval is sure not to process events: on a busy
    // machine more time may have passed, and then the click may already count.
    if (std::chrono::steady_clock::now() - firstAsked < QtCancelTracker::kEventInterval) {
        EXPECT_TRUE(goesOn) << "asked again within the interval: no events processed yet";
    }
    // Without this wait the next question could fall within the interval again and leave the click
    // in the queue.
    pastInterval();
    EXPECT_FALSE(tracker.continues());
    // This question follows at once, so the answer must come from a remembered cancel and not from
    // a new click.
    EXPECT_FALSE(tracker.continues()) << "and from then on";
}

TEST_F(QtProgressTest, ClosingTheProgressDialogCancels) {
    QtCancelTracker tracker;
    QtProgressDialog progress(tracker, nullptr);
    progress.show();
    // close() acts on the dialog directly and not through a queued event, so no wait is needed
    // before asking.
    progress.dialog().close();
    EXPECT_FALSE(tracker.continues());
}

TEST_F(QtProgressTest, MouseCursorWaitsUntilReleased) {
    // Override cursors form one stack for the whole application; one left over from elsewhere
    // would spoil the null checks below.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        platform::qtwidgets::QtMouseCursor cursor;
        cursor.setCursor(esriCursorWait);
        // Set twice on purpose: Qt stacks override cursors, yet the single default below must
        // leave none.
        cursor.setCursor(esriCursorWait);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        cursor.setCursor(esriCursorDefault);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // Left waiting at the end of the block, so that the destructor has to release it.
        cursor.setCursor(esriCursorWait);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QtProgressTest, InstalledAsTheHostsServices) {
    const ServicesScope scope;  // puts the services of the test program back
    platform::qtwidgets::installQtHostServices();
    auto tracker = newCancelTracker();
    auto progress = newProgressDialog(*tracker, nullptr);
    // dynamic_cast gives null for any other implementation, so these checks prove which classes
    // the factories now make.
    EXPECT_NE(dynamic_cast<QtCancelTracker*>(tracker.get()), nullptr);
    EXPECT_NE(dynamic_cast<QtProgressDialog*>(progress.get()), nullptr);
    EXPECT_NE(dynamic_cast<platform::qtwidgets::QtMouseCursor*>(newMouseCursor().get()), nullptr);
}

}  // namespace
}  // namespace durv::test
