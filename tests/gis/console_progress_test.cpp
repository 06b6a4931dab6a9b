// The console progress dialog's output in both modes, and Ctrl-C reaching every tracker.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <memory>

#include "platform/console/console_progress.h"

namespace durv {
namespace {

using platform::console::ConsoleProgressDialog;

// Captures what a dialog writes.
class Capture {
public:
    Capture() : file_(open_memstream(&buffer_, &size_)) {}
    ~Capture() {
        // Closing comes first because it flushes into the buffer and may move it; only then is
        // buffer_ final and free to release.
        std::fclose(file_);
        std::free(buffer_);
    }
    std::FILE* file() { return file_; }
    std::string text() {
        // open_memstream brings buffer_ and size_ up to date only on a flush or close, so reading
        // them without this could miss text.
        std::fflush(file_);
        return {buffer_, size_};
    }

private:
    // buffer_ and size_ are declared before file_, so their initializers run before open_memstream
    // stores into them.
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

// Writes n records; `step` is how long each one takes on the dialog's clock.
void writeRecords(ConsoleProgressDialog& dialog, int n, std::chrono::steady_clock::time_point& now,
                  std::chrono::milliseconds step = {}) {
    dialog.setRange(0, n);
    dialog.setTitle("Writing Records to TS");
    dialog.show();
    for (int i = 1; i <= n; ++i) {
        // The clock moves before the position is set, so record i is reported at i times step.
        now += step;
        dialog.setPosition(i);
        dialog.setDescription("Writing Record " + std::to_string(i) + " of " + std::to_string(n));
    }
    dialog.hide();
}

void writeRecords(ConsoleProgressDialog& dialog, int n) {
    // This clock never advances, and the dialog is not given it; the overload suits tests that do
    // not depend on time.
    std::chrono::steady_clock::time_point now{};
    writeRecords(dialog, n, now);
}

TEST(ConsoleProgressTest, PlainLinesOneASecondForWorkThatLasts) {
    Capture out;
    std::chrono::steady_clock::time_point now{};
    {
        // The lambda captures now by reference, so each step added by writeRecords moves the
        // dialog's clock and the test need not wait. The inner block destroys the dialog before
        // the output is read.
        ConsoleProgressDialog dialog(out.file(), false, [&] { return now; });
        writeRecords(dialog, 200, now, std::chrono::milliseconds(50));  // 10 s in all
    }
    const std::string text = out.text();
    // A search limited to position 0 makes this a prefix test. The first line comes at record 20,
    // because 20 steps of 50 ms make one second.
    EXPECT_EQ(text.rfind("Writing Records to TS: Writing Record 20 of 200 (10%)\n", 0), 0u) << text;
    EXPECT_NE(text.find("Writing Records to TS: Writing Record 40 of 200 (20%)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Writing Record 200 of 200 (100%)\n"), std::string::npos) << text;
    // Records 20, 40 and so on up to 200 give ten lines, and the end of the work adds the
    // eleventh.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11) << text;  // ten seconds, the end
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(ConsoleProgressTest, PlainLinesNoneForWorkDoneAtOnce) {
    Capture out;
    std::chrono::steady_clock::time_point now{};
    {
        ConsoleProgressDialog dialog(out.file(), false, [&] { return now; });
        // 200 steps of 4 ms come to 800 ms, short of the first one-second line.
        writeRecords(dialog, 200, now, std::chrono::milliseconds(4));  // under a second
    }
    EXPECT_EQ(out.text(), "");
}

TEST(ConsoleProgressTest, TerminalBarIsRedrawnInPlace) {
    Capture out;
    {
        ConsoleProgressDialog dialog(out.file(), true);
        writeRecords(dialog, 50);
    }
    const std::string text = out.text();
    EXPECT_EQ(text.front(), '\r');
    EXPECT_NE(text.find("[##############################] 100%  Writing Record 50 of 50"), std::string::npos) << text;
    // Redraws return to the line start with '\r', so the only newline is the one that ends the
    // finished bar.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST(ConsoleProgressTest, HiddenDialogWritesNothing) {
    Capture out;
    {
        ConsoleProgressDialog dialog(out.file(), false);
        dialog.setRange(0, 10);
        dialog.setPosition(5);
        dialog.setDescription("x");
    }
    EXPECT_EQ(out.text(), "");
}

TEST(ConsoleCancelTrackerTest, CtrlCStopsEveryTracker) {
    platform::console::installInterruptHandler();
    // The interrupt flag is shared by the process, so the test starts by resetting it.
    platform::console::clearInterrupt();
    platform::console::ConsoleCancelTracker a, b;
    a.cancel();
    EXPECT_FALSE(a.continues());
    EXPECT_TRUE(b.continues());
    ::raise(SIGINT);
    // raise returns only after the handler has run, so the flag is already set here.
    EXPECT_FALSE(b.continues());
    EXPECT_FALSE(platform::console::ConsoleCancelTracker().continues());  // and trackers made later
    // Without this reset, trackers in later tests of the same process would start out cancelled.
    platform::console::clearInterrupt();
    EXPECT_TRUE(platform::console::ConsoleCancelTracker().continues());
}

}  // namespace
}  // namespace durv
