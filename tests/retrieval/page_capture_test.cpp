// The page capture with a browser of the tests' own, on the local disk: what lands in the
// temporary page file, and what does not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_browser.h"
#include "platform/files/local_file_system.h"
#include "platform/scripted/scripted_toolkit.h"
#include "retrieval/frmSplash.h"
#include "retrieval/page_capture.h"
#include "runstate/modGlobals.h"
#include "services/services_scope.h"
#include "support/temp_dir.h"
#include "toolkit/clipboard.h"

namespace durv {
namespace {

using test::FakeBrowser;
namespace fs = std::filesystem;
using test::readFile;

// The temporary stream closes at the end of the statement, so the text is on disk before the test
// goes on. Binary mode keeps the line ends as given.
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

enum class UserAction { None, CancelGage, CancelAll, Close, NetworkFailure };

// Calls DownloadGageData against a real temporary folder, with the window scripted and the browser
// faked. capture() chooses how the showing ends; the tests then look at the file, the returned
// flag, g_blnCancel and whether the window is still registered.
class PageCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        setFileSystem(&platform::files::localFileSystem());
        record = FakeBrowser::install();
        tempPath = dir.file("tempDURVdata.txt");
        // The user stands by; without an action the page completes.
        toolkit.onForm<frmSplash>([this](frmSplash& f) {
            // The handler is registered once but reads action at each showing, so one test can run
            // several captures that end differently.
            switch (action) {
                case UserAction::None: record->current->complete(); break;
                case UserAction::CancelGage: f.cmdCancelGage.userClick(); break;
                case UserAction::CancelAll: f.cmdCancelAll.userClick(); break;
                case UserAction::Close: f.userClose(); break;
                case UserAction::NetworkFailure: record->current->failNavigation(); break;
            }
        });
    }

    // flag goes in as the caller's error flag and comes back as DownloadGageData left it, so true
    // means the gage was given up. The cancel flag and the notes start fresh on each call, and
    // nothing carries over from an earlier capture in the same test.
    bool capture(const std::string& page, UserAction act = UserAction::None, bool flag = false) {
        record->page = page;
        action = act;
        g_blnCancel = false;
        DownloadNotes notes;
        DownloadGageData("http://127.0.0.1:1/durv/discharge?site_no=01646500", tempPath, "01646500", flag, &notes);
        failure = notes.failure;
        notSaved = notes.notSaved;
        return flag;
    }
    std::string failure;  // the reason DownloadGageData gave
    bool notSaved = false;  // it said the page came but its file could not be written

    ServicesScope services;  // first: the services go after everything that uses them
    test::TempDir dir;
    std::string tempPath;
    platform::scripted::ScriptedToolkit toolkit;
    std::shared_ptr<FakeBrowser::Record> record;
    UserAction action = UserAction::None;
};

TEST_F(PageCaptureTest, WritesTheCopiedTextAndUnloadsTheWindow) {
    EXPECT_FALSE(capture("# c\r\nh\r\nf\r\nUSGS\t01646500\t2000-01-01\t5\tA\r\n"));
    EXPECT_FALSE(g_blnCancel);
    EXPECT_EQ(readFile(tempPath), "# c\r\nh\r\nf\r\nUSGS\t01646500\t2000-01-01\t5\tA\r\n");
    // After a successful capture the window is unloaded, not just hidden, so the next gage begins
    // with a new one.
    EXPECT_FALSE(ui::FormRegistry::instance().exists<frmSplash>());
    // The window is the one thing in the transcript, so a message box or a second form would fail
    // the test.
    EXPECT_EQ(toolkit.transcriptLines(), std::vector<std::string>{"form frmSplash \"Retrieving Data\""});
}

TEST_F(PageCaptureTest, TheSecondGageReplacesTheFirstOnesFileWhole) {
    // The first page is far longer than the second. If the file were overwritten in place without
    // being cut, the rest of the long text would follow the short one.
    capture(std::string(5000, 'a') + "\r\n");
    EXPECT_FALSE(capture("# short\r\n"));
    EXPECT_EQ(readFile(tempPath), "# short\r\n");
    EXPECT_EQ(record->navigated.size(), 2u);
}

TEST_F(PageCaptureTest, AnEmptyPageGivesAnEmptyFile) {
    // The old text shows that an empty page really replaces the file, rather than being taken for
    // nothing to write.
    writeFile(tempPath, "old");
    EXPECT_FALSE(capture(""));
    EXPECT_TRUE(fs::exists(tempPath));
    EXPECT_EQ(fs::file_size(tempPath), 0u);
}

// The file on disk is then still the previous gage's, so a caller must look at the flag before
// reading it.
TEST_F(PageCaptureTest, AGivenUpGageSetsTheFlagAndLeavesThePreviousFile) {
    writeFile(tempPath, "previous gage\r\n");
    EXPECT_TRUE(capture("# new\r\n", UserAction::CancelGage));
    EXPECT_FALSE(g_blnCancel);
    EXPECT_EQ(readFile(tempPath), "previous gage\r\n");
    EXPECT_FALSE(ui::FormRegistry::instance().exists<frmSplash>());
}

TEST_F(PageCaptureTest, CancelAllAndTheCloseBoxEndTheRunWithoutWritingOrSettingTheFlag) {
    for (UserAction act : {UserAction::CancelAll, UserAction::Close}) {
        writeFile(tempPath, "previous gage\r\n");
        EXPECT_FALSE(capture("# new\r\n", act));
        // Ending the run is reported through g_blnCancel while the returned flag stays false, so a
        // caller has to check both.
        EXPECT_TRUE(g_blnCancel);
        EXPECT_EQ(readFile(tempPath), "previous gage\r\n");
        EXPECT_FALSE(ui::FormRegistry::instance().exists<frmSplash>());
    }
}

TEST_F(PageCaptureTest, TheFlagIsNeverClearedHere) {
    // The capture succeeds and writes its file, yet a flag that was true on entry stays true.
    // Clearing it between gages is up to the caller.
    EXPECT_TRUE(capture("# page\r\n", UserAction::None, true));
    EXPECT_EQ(readFile(tempPath), "# page\r\n");
}

TEST_F(PageCaptureTest, APlantedSymbolicLinkIsReplacedNotFollowed) {
    const fs::path victim = dir.path() / "victim.txt";
    writeFile(victim, "not yours");
    fs::create_symlink(victim, tempPath);
    // Writing through the link would change the file it points to. The link itself has to give way
    // to a regular file, which the checks below confirm from both sides.
    EXPECT_FALSE(capture("# page\r\n"));
    EXPECT_EQ(readFile(victim), "not yours");
    EXPECT_FALSE(fs::is_symlink(tempPath));
    EXPECT_EQ(readFile(tempPath), "# page\r\n");
}

TEST_F(PageCaptureTest, AFileThatCannotBeWrittenSetsTheFlagAndKeepsTheWindow) {
    // The folder doesn't exist and is not created, so the page arrives but can't be saved. Unlike
    // after a success or a cancel, the window stays registered.
    tempPath = (dir.path() / "no such folder" / "tempDURVdata.txt").string();
    EXPECT_TRUE(capture("# page\r\n"));
    EXPECT_FALSE(fs::exists(tempPath));
    EXPECT_TRUE(ui::FormRegistry::instance().exists<frmSplash>());
}

TEST_F(PageCaptureTest, AGivenUpGageSaysWhy) {
    EXPECT_TRUE(capture("# page\r\n", UserAction::NetworkFailure));
    EXPECT_EQ(failure, "refused");  // the browser's own words
    EXPECT_FALSE(notSaved);
    EXPECT_TRUE(capture("# page\r\n", UserAction::CancelGage));
    EXPECT_EQ(failure, "given up by the user (Cancel Current Gage)");
    tempPath = (dir.path() / "no such folder" / "tempDURVdata.txt").string();
    EXPECT_TRUE(capture("# page\r\n"));
    // The reason contains the path, so the user can see which file could not be written.
    EXPECT_NE(failure.find("no such folder"), std::string::npos) << failure;
    EXPECT_TRUE(notSaved);  // the page came: only its file failed
    // A captured page has no reason to give.
    tempPath = dir.file("tempDURVdata.txt");
    // The failed write before this left its window registered, so this also shows that a leftover
    // window doesn't stop the next capture from completing.
    EXPECT_FALSE(capture("# page\r\n"));
    EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace durv
