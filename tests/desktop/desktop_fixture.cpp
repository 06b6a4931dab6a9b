// The desktop tests' shared fixture and helpers.
#include "desktop_fixture.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>

#include "command/clsDURV.h"
#include "desktop/desktop_settings.h"
#include "desktop/rows_model.h"
#include "dialogs/frmDURVLayers.h"
#include "dialogs/frmDURVinputs.h"
#include "platform/geopackage/geodatabase.h"
#include "retrieval/frmSplash.h"
#include "retrieval/service_setting.h"
#include "toolkit/form.h"

namespace durv::test {

// Each test gets its own copy of sample/, so edits to the map or its data never reach the source
// tree. The services are built before the window and outlive it in TearDown.
void DesktopTest::SetUp() {
    sample_ = dir.path() / "sample";
    std::filesystem::copy(sourceDir() / "sample", sample_, std::filesystem::copy_options::recursive);
    services = std::make_unique<desktop::DesktopServices>();
    auto answers = std::make_unique<AnsweredPrompts>();
    // The raw pointer is taken before the move hands ownership to the window. It lets a test queue
    // answers and read notices, but dangles once the window is reset.
    prompts = answers.get();
    window = std::make_unique<desktop::MainWindow>(std::make_unique<clsDURV>(), std::move(answers));
    window->show();
}

// Teardown runs against the order of SetUp: the window goes while the form registry and services
// still exist, then the registered forms, then the services.
void DesktopTest::TearDown() {
    window.reset();
    ui::FormRegistry::instance().clear();
    services.reset();
}

desktop::MainWindow& DesktopTest::openSample() {
    // A failed open is reported with the window's recorded notices. EXPECT is used because ASSERT
    // needs a function returning void, so the test carries on after a failure.
    EXPECT_TRUE(window->openDocument(QString::fromStdString(samplePath("potomac.durvmap").string())))
        << prompts->notices.join("\n").toStdString();
    return *window;
}

// The base comes first because the service serves pages from the copied sample and the driver
// needs the toolkit of services. The address is set before the map opens.
void ServiceDesktopTest::SetUp() {
    DesktopTest::SetUp();
    service = std::make_unique<TestService>(samplePath("service"));
    desktop::DesktopSettings::setServiceAddress(QString::fromStdString(service->baseUrl()));
    driver = std::make_unique<platform::qtwidgets::QtTestDriver>(services->toolkit());
    openSample();
}

void ServiceDesktopTest::TearDown() {
    // The driver was built on the services' toolkit, so it must go before the base destroys them.
    // Interface and address are set through free functions, not fixture members, so a test that
    // chose Features would otherwise pass that on to the next.
    driver.reset();
    setServiceInterface(ServiceInterface::Rdb);
    setServiceBaseAddress("");
    DesktopTest::TearDown();
}

void RunDesktopTest::SetUp() {
    ServiceDesktopTest::SetUp();
    std::filesystem::create_directories(outDir);
    driver->onForm<frmSplash>([this](frmSplash& form, QDialog&) {
        EXPECT_TRUE(driver->waitUntil([&] { return !form.isShown(); }, std::chrono::seconds(20)));
    });
    driver->onMessageBox([this](const ui::MessageBoxRequest& request, QMessageBox&) {
        shown.push_back(request.title + "|" + request.prompt);
    });
}

// Only registers handlers and returns, so call it before triggering the command that opens the
// dialogs.
void RunDesktopTest::answerRunDialogs(const std::string& table, const TypedPeriod& period) {
    driver->onForm<frmDURVLayers>([](frmDURVLayers& form, QDialog& w) {
        platform::qtwidgets::QtTestDriver::click(w, form.cmdOK);
    });
    // Table and period are captured by copy because the handler runs after this function has
    // returned, when the caller's temporaries are gone.
    driver->onForm<frmDURVinputs>([=, this](frmDURVinputs& form, QDialog& w) {
        using platform::qtwidgets::QtTestDriver;
        const std::pair<const ui::Control*, const std::string*> boxes[] = {
            {&form.txtBMonth, &period.beginMonth}, {&form.txtBDay, &period.beginDay}, {&form.txtBYear, &period.beginYear},
            {&form.txtEMonth, &period.endMonth},   {&form.txtEDay, &period.endDay},   {&form.txtEYear, &period.endYear}};
        // With {"", "", "", "", "", "1998"} only txtEYear is typed into; the other five boxes keep
        // their values.
        for (const auto& [box, text] : boxes)
            if (!text->empty()) QtTestDriver::type(w, *box, *text);
        // Must be armed before the click, since OK opens the browse dialog and the polling timer
        // has to be running by then.
        chooseNewGeodatabase(outDir, "flows", QString::fromStdString(table));
        QtTestDriver::click(w, form.cmdOK);
    });
}

std::filesystem::path makeTableWithOtherFieldNames(const std::filesystem::path& folder, const std::string& name,
                                                   const std::string& table) {
    std::filesystem::create_directories(folder);
    auto workspace = platform::geopackage::GeodatabaseFactory().create(folder.string(), name);
    const auto field = [](const char* fieldName, FieldType type) {
        Field f;
        f.name = fieldName;
        f.type = type;
        return f;
    };
    workspace->createTable(table, Fields({field("OBJECTID", FieldType::OID), field("GageKey", FieldType::Integer),
                                          field("Kind", FieldType::Integer), field("Day", FieldType::Date),
                                          field("Cfs", FieldType::Double)}));
    return folder / (name + ".mdb");
}

void chooseNewGeodatabase(const std::filesystem::path& folder, const QString& geodatabase, const QString& table,
                          bool pictures) {
    whenModal("CatalogBrowseDialog", [=](QWidget& browse) {
        auto* location = browse.findChild<QLineEdit*>("txtLocation");
        location->setText(QString::fromStdString(folder.string()));
        // setText does not emit returnPressed, so the signal is raised by hand to make the dialog
        // act on the typed folder.
        emit location->returnPressed();
        // The inner handler is armed before cmdNewGeodatabase is clicked, for the same reason as
        // the outer one.
        whenModal("NewGeodatabaseDialog", [=](QWidget& ask) {
            auto& input = static_cast<QInputDialog&>(ask);
            input.setTextValue(geodatabase);
            if (pictures) screenshot(input, "new_geodatabase");
            input.accept();
        });
        browse.findChild<QPushButton*>("cmdNewGeodatabase")->click();
        browse.findChild<QLineEdit*>("txtName")->setText(table);
        if (pictures) screenshot(browse, "catalog_browse");
        browse.findChild<QPushButton*>("cmdSave")->click();
    });
}

void chooseTable(const std::filesystem::path& geodatabase, const QString& table) {
    whenModal("CatalogBrowseDialog", [=](QWidget& browse) {
        auto* location = browse.findChild<QLineEdit*>("txtLocation");
        location->setText(QString::fromStdString(geodatabase.string()));
        emit location->returnPressed();
        browse.findChild<QLineEdit*>("txtName")->setText(table);
        browse.findChild<QPushButton*>("cmdSave")->click();
    });
}

// Returns at once and polls every 20 ms from a timer, which also fires inside a modal dialog's
// nested event loop. A modal widget with another name is ignored until the deadline.
void whenModal(const QString& objectName, std::function<void(QWidget&)> handle, std::chrono::milliseconds timeout) {
    auto* timer = new QTimer(qApp);
    const QDeadlineTimer deadline(timeout);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, objectName, handle = std::move(handle), deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == objectName && modal->isVisible()) {
            // Stopped before the handler runs: the handler may open a nested loop, where a live
            // timer could call it again. deleteLater keeps the timer, and the lambda holding the
            // handler, alive meanwhile.
            timer->stop();
            timer->deleteLater();
            handle(*modal);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal dialog " << objectName.toStdString() << " appeared";
        }
    });
    timer->start(20);
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    // The condition is tested before the deadline, so one that already holds gives true even with
    // a zero timeout.
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Call it after starting the read or sort; a model that is not yet busy returns true immediately.
bool rowsRead(desktop::AttributeWindow& table) {
    return waitFor([&] { return !table.model()->busy(); });
}

std::filesystem::path screenshot(QWidget& widget, const std::string& name) {
    const auto file = artifactsDir() / "desktop" / (name + ".png");
    std::filesystem::create_directories(file.parent_path());
    if (!widget.isVisible()) widget.show();
    QApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(QString::fromStdString(file.string()), "PNG")) << file;
    return file;
}

QStringList sqlite3(const std::string& file, const QString& sql) {
    QProcess p;
    p.start("sqlite3", {QString::fromStdString(file)});
    p.write(sql.toUtf8());
    // Closing the channel sends end of input, which makes sqlite3 finish; otherwise it would wait
    // for more SQL until the 60 s limit.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Empty lines are dropped, so "1\n\n2\n" gives two entries and a row that prints as nothing is
    // not counted.
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace durv::test
