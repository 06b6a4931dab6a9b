// What the desktop tests share: the desktop's services and main window on a copy of the
// sample, answers for the main window's own questions, modal Qt dialogs handled from a timer,
// and screenshots into the test artefacts.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/attribute_window.h"
#include "desktop/desktop_services.h"
#include "desktop/main_window.h"
#include "desktop/prompts.h"
#include "platform/qtwidgets/qt_test_driver.h"
#include "support/test_service.h"
#include "support/temp_dir.h"

namespace durv::test {

// The main window's questions answered in advance; every notice is recorded.
class AnsweredPrompts : public desktop::Prompts {
public:
    std::deque<QString> files;  // the next file dialogs' answers, in order
    std::deque<QString> items;
    std::deque<QString> texts;
    std::deque<desktop::SaveChanges> saveChanges;  // Cancel when none is left
    int saveQuestions = 0;
    QStringList notices;

    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return next(files); }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return next(files); }
    QString chooseItem(QWidget*, const QString&, const QString&, const QStringList&) override { return next(items); }
    QString askText(QWidget*, const QString&, const QString&, const QString&) override { return next(texts); }
    void tell(QWidget*, const QString& title, const QString& text) override { notices << title + ": " + text; }
    desktop::SaveChanges askSaveChanges(QWidget*, const QString&) override {
        ++saveQuestions;
        if (saveChanges.empty()) return desktop::SaveChanges::Cancel;
        const auto answer = saveChanges.front();
        saveChanges.pop_front();
        return answer;
    }

private:
    static QString next(std::deque<QString>& answers) {
        if (answers.empty()) return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Copies sample/ (the map document, the gage GeoPackage and the service pages) into a
// temporary folder, so that a test can change what it likes.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The main window with the sample map open.
    desktop::MainWindow& openSample();
    std::filesystem::path samplePath(const std::string& name) const { return sample_ / name; }

    TempDir dir;
    std::unique_ptr<desktop::DesktopServices> services;
    AnsweredPrompts* prompts = nullptr;  // owned by the window
    std::unique_ptr<desktop::MainWindow> window;

private:
    std::filesystem::path sample_;
};

// The main window on the sample map, with the local test service as its data service and a
// driver that answers the retrieval's forms from each test's scripts.
class ServiceDesktopTest : public DesktopTest {
protected:
    void SetUp() override;
    void TearDown() override;  // the service's interface and address back as they were

    std::unique_ptr<TestService> service;
    std::unique_ptr<platform::qtwidgets::QtTestDriver> driver;
};

// As ServiceDesktopTest, for tests of a command's whole run: a folder out/ for its geodatabase,
// every download window waited out, every message box's "title|prompt" noted in `shown`.
class RunDesktopTest : public ServiceDesktopTest {
protected:
    void SetUp() override;

    // The period as typed into the period dialog's boxes; an empty box keeps the dialog's own.
    struct TypedPeriod {
        std::string beginMonth, beginDay, beginYear, endMonth, endDay, endYear;
    };
    // The dialogs of "Get DURV Data": OK on the gage layer dialog, then the period and a new
    // out/flows.mdb with its table `table`.
    void answerRunDialogs(const std::string& table, const TypedPeriod& period);

    std::filesystem::path outDir = dir.path() / "out";
    std::vector<std::string> shown;
};

// Runs `handle` on the application's modal dialog of that object name as soon as it is on
// the screen (it may be opened by a nested loop later); gives up after the timeout.
void whenModal(const QString& objectName, std::function<void(QWidget&)> handle,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Processes events until the condition holds or the timeout passes; true if it holds.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Waits until the attribute table has read its rows and its order; true when it has.
bool rowsRead(desktop::AttributeWindow& table);

// Answers the catalog browse dialog that the period dialog's OK opens: goes to the folder,
// makes a new geodatabase there and names the table; with `pictures`, keeps a screenshot of
// both dialogs.
void chooseNewGeodatabase(const std::filesystem::path& folder, const QString& geodatabase, const QString& table,
                          bool pictures = false);

// Makes the geodatabase folder/NAME.mdb with a time series table `table` whose fields have
// other names than the standard ones (GageKey, Kind, Day, Cfs); its path.
std::filesystem::path makeTableWithOtherFieldNames(const std::filesystem::path& folder, const std::string& name,
                                                   const std::string& table);

// Answers the catalog browse dialog with a table of an existing geodatabase.
void chooseTable(const std::filesystem::path& geodatabase, const QString& table);

// Saves a picture of the widget (shown and laid out first) as artefacts/desktop/<name>.png.
std::filesystem::path screenshot(QWidget& widget, const std::string& name);

// Runs SQL through the sqlite3 program on the file; its output's lines.
QStringList sqlite3(const std::string& file, const QString& sql);

}  // namespace durv::test
