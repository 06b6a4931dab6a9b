// The Qt catalog browse dialog, driven through its widgets offscreen: folders, our
// geodatabases and foreign files, a new geodatabase, Save and Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "dialog_fixture.h"
#include "platform/gdal/install.h"
#include "platform/qtwidgets/qt_catalog_browse.h"
#include "platform/qtwidgets/qt_test_driver.h"
#include "qt_browse_driving.h"
#include "services/services_scope.h"

namespace durv::test {
namespace {

// Drives the Qt catalog browse dialog through its own widgets and checks what it reports
// afterwards. The fixture fills the temporary folder with the geodatabase Flows and its table
// Readings, a foreign Notes.mdb and an empty folder Archive, then builds the dialog. doModalSave
// blocks in a modal loop, so each dialog test first queues its steps with whenModal; they run
// inside that loop, copy what they see into locals and must end by closing the window. Only then
// do the assertions on the locals, name() and finalLocationFullPath() run. The last test opens no
// window and probes file headers directly.
class QtCatalogBrowse : public DialogTest {
protected:
    QtCatalogBrowse() {
        createGeodatabase("Flows")->createTable("Readings", Fields({field("Value", FieldType::Double)}));
        std::ofstream(dir.file("Notes.mdb")) << "Standard Jet DB, or anything else that is not ours";
        std::filesystem::create_directory(dir.path() / "Archive");
        dialog = platform::qtwidgets::newQtCatalogBrowseDialog();
        dialog->setTitle("Select TimeSeries Table");
        dialog->setButtonCaption("Save");
    }
    std::unique_ptr<ICatalogBrowseDialog> dialog;
};

TEST_F(QtCatalogBrowse, OpensOurGeodatabaseRefusesForeignFilesAndGivesTheTypedName) {
    QStringList folderEntries, tableEntries;
    QString refusal, windowTitle, saveCaption;
    // Starts at the value the test must not end with, so steps that never ran cannot pass.
    bool saveEnabledInFolder = true;
    whenModal("CatalogBrowseDialog", [&](QWidget& w) {
        windowTitle = w.windowTitle();
        saveCaption = child<QPushButton>(w, "cmdSave").text();
        goTo(w, dir.path().string());
        folderEntries = entries(w);
        platform::qtwidgets::QtTestDriver::saveScreenshot(w, artifactsDir() / "catalog_browse_folder.png");
        // The name is typed while only a folder is open: Save must stay disabled for want of a
        // geodatabase, and the name must survive the move into Flows.mdb to be returned at the
        // end.
        child<QLineEdit>(w, "txtName").setText("DailyFlow");
        saveEnabledInFolder = child<QPushButton>(w, "cmdSave").isEnabled();
        // activate matches the whole entry text, so the suffix the list adds to a foreign file
        // belongs to the key.
        activate(w, "Notes.mdb (not a personal geodatabase)");
        refusal = child<QLabel>(w, "lblStatus").text();
        EXPECT_EQ(entries(w), folderEntries);  // still in the folder
        activate(w, "Flows.mdb");
        tableEntries = entries(w);
        platform::qtwidgets::QtTestDriver::saveScreenshot(w, artifactsDir() / "catalog_browse_geodatabase.png");
        child<QPushButton>(w, "cmdSave").click();
    });
    EXPECT_TRUE(dialog->doModalSave(nullptr));

    EXPECT_EQ(windowTitle, "Select TimeSeries Table");
    EXPECT_EQ(saveCaption, "Save");
    EXPECT_EQ(folderEntries, (QStringList{"Archive", "Flows.mdb", "Notes.mdb (not a personal geodatabase)"}));
    EXPECT_FALSE(saveEnabledInFolder);
    EXPECT_TRUE(refusal.contains("Notes.mdb is not a personal geodatabase")) << refusal.toStdString();
    EXPECT_EQ(tableEntries, QStringList{"Readings"});
    EXPECT_EQ(dialog->name(), "DailyFlow");
    EXPECT_EQ(dialog->finalLocationFullPath(), geodatabasePath("Flows"));
}

// No name is typed and Save is not clicked: activating the table entry alone must fill in the name
// and close the dialog as saved.
TEST_F(QtCatalogBrowse, PickingATableTakesItsName) {
    whenModal("CatalogBrowseDialog", [&](QWidget& w) {
        goTo(w, geodatabasePath("Flows"));
        activate(w, "Readings");  // a double click saves at once
    });
    EXPECT_TRUE(dialog->doModalSave(nullptr));
    EXPECT_EQ(dialog->name(), "Readings");
    EXPECT_EQ(dialog->finalLocationFullPath(), geodatabasePath("Flows"));
}

TEST_F(QtCatalogBrowse, EnterGoesToTheTypedLocationAndSavesOnlyFromTheNameBox) {
    bool openAfterLocationEnter = false;
    QStringList shownAfterLocationEnter;
    whenModal("CatalogBrowseDialog", [&](QWidget& w) {
        goTo(w, dir.path().string());
        auto& name = child<QLineEdit>(w, "txtName");
        // With a name already present, opening the geodatabase makes a save possible; otherwise an
        // Enter that saves nothing would prove nothing.
        name.setText("DailyFlow");
        auto& location = child<QLineEdit>(w, "txtLocation");
        location.setText(QString::fromStdString(geodatabasePath("Flows")));
        // A real key event is sent, not the bare returnPressed signal of goTo, because a dialog
        // may also answer Enter by pressing its default button, and the signal alone would skip
        // that path.
        QTest::keyClick(&location, Qt::Key_Return);  // opens the geodatabase, saves nothing yet
        openAfterLocationEnter = w.isVisible();
        shownAfterLocationEnter = entries(w);
        // Enter in the name box is what closes the window here; without it doModalSave would not
        // return.
        QTest::keyClick(&name, Qt::Key_Return);
    });
    EXPECT_TRUE(dialog->doModalSave(nullptr));
    EXPECT_TRUE(openAfterLocationEnter);
    EXPECT_EQ(shownAfterLocationEnter, QStringList{"Readings"});
    EXPECT_EQ(dialog->name(), "DailyFlow");
    EXPECT_EQ(dialog->finalLocationFullPath(), geodatabasePath("Flows"));
}

// A path typed into the location box and left with Tab is gone to; one that names nothing
// leaves no table of the last place to pick or save into.
TEST_F(QtCatalogBrowse, ATypedPathIsShownWhenTheBoxIsLeftAndOneThatNamesNothingShowsNothing) {
    QStringList shownAfterTab, shownAfterNothing;
    bool saveAfterNothing = true;
    QString status;
    whenModal("CatalogBrowseDialog", [&](QWidget& w) {
        goTo(w, dir.path().string());
        // The focus leaves a box of the active window only.
        QApplication::setActiveWindow(&w);
        auto& location = child<QLineEdit>(w, "txtLocation");
        location.setFocus();
        // Focus arrives through the event loop, so events are processed for up to two seconds; a
        // Tab sent before the box has focus would not count as leaving it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return location.hasFocus(); }, 2000));
        location.setText(QString::fromStdString(geodatabasePath("Flows")));
        QTest::keyClick(&location, Qt::Key_Tab);
        shownAfterTab = entries(w);
        // Filled in so that Save being disabled later comes from the lost location, not from an
        // empty name.
        child<QLineEdit>(w, "txtName").setText("DailyFlow");
        location.setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return location.hasFocus(); }, 2000));
        location.setText(QString::fromStdString((dir.path() / "Nowhere").string()));
        QTest::keyClick(&location, Qt::Key_Tab);
        shownAfterNothing = entries(w);
        saveAfterNothing = child<QPushButton>(w, "cmdSave").isEnabled();
        status = child<QLabel>(w, "lblStatus").text();
        child<QPushButton>(w, "cmdCancel").click();
    });
    EXPECT_FALSE(dialog->doModalSave(nullptr));
    EXPECT_EQ(shownAfterTab, QStringList{"Readings"});
    EXPECT_TRUE(shownAfterNothing.isEmpty()) << shownAfterNothing.join(", ").toStdString();
    EXPECT_FALSE(saveAfterNothing);
    EXPECT_TRUE(status.contains("Nowhere")) << status.toStdString();
}

TEST_F(QtCatalogBrowse, ANewGeodatabaseIsNamedButNotCreated) {
    whenModal("CatalogBrowseDialog", [&](QWidget& w) {
        goTo(w, dir.path().string());
        // Queued before the click below, because that click opens a second modal loop and returns
        // only once the name prompt is closed. The object name keeps the two sets of steps apart.
        whenModal("NewGeodatabaseDialog", [](QWidget& ask) {
            // The cast is unchecked: it relies on the window of this name being a QInputDialog.
            static_cast<QInputDialog&>(ask).setTextValue("Fresh");
            static_cast<QInputDialog&>(ask).accept();
        });
        child<QPushButton>(w, "cmdNewGeodatabase").click();
        child<QLineEdit>(w, "txtName").setText("DailyFlow");
        child<QPushButton>(w, "cmdSave").click();
    });
    EXPECT_TRUE(dialog->doModalSave(nullptr));
    EXPECT_EQ(dialog->name(), "DailyFlow");
    // "Fresh" was typed without extension or folder; the dialog adds .mdb and the folder being
    // browsed.
    EXPECT_EQ(dialog->finalLocationFullPath(), geodatabasePath("Fresh"));
    EXPECT_FALSE(std::filesystem::exists(geodatabasePath("Fresh")));
}

TEST_F(QtCatalogBrowse, CancelGivesTheEmptyName) {
    whenModal("CatalogBrowseDialog", [&](QWidget& w) {
        goTo(w, geodatabasePath("Flows"));
        // A name is typed before cancelling, so the empty name afterwards shows that Cancel
        // discards it.
        child<QLineEdit>(w, "txtName").setText("DailyFlow");
        child<QPushButton>(w, "cmdCancel").click();
    });
    EXPECT_FALSE(dialog->doModalSave(nullptr));
    EXPECT_EQ(dialog->name(), "");
}

TEST(GeodatabaseProbe, KnowsOurFilesByTheirHeader) {
    const ServicesScope services;
    TempDir dir;
    // These are 15 characters, one short of the 16-byte SQLite signature, which ends in a NUL.
    std::ofstream(dir.file("short.mdb")) << "SQLite format 3";
    // The explicit length 16 takes in the literal's terminating NUL; the resize then pads to 100
    // bytes, the size of an SQLite header, leaving the application id zero.
    std::string plainSqlite("SQLite format 3", 16);  // an SQLite header without our application id
    plainSqlite.resize(100, '\0');
    std::ofstream(dir.file("plain.mdb"), std::ios::binary) << plainSqlite;
    for (const char* name : {"short.mdb", "plain.mdb", "missing.mdb"})
        EXPECT_FALSE(platform::qtwidgets::looksLikePersonalGeodatabase(dir.file(name))) << name;
    // Installed only now: the refusals above need no host, while creating Ours.mdb does.
    platform::gdal::installGdalHost();
    newAccessWorkspaceFactory()->create(dir.path().string(), "Ours");
    EXPECT_TRUE(platform::qtwidgets::looksLikePersonalGeodatabase(dir.file("Ours.mdb")));
}

}  // namespace
}  // namespace durv::test
