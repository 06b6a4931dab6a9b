// The desktop tests' shared fixture and helpers.
#include "desktop_fixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>

#include "command/clsDURV.h"
#include "desktop/rows_model.h"
#include "toolkit/form.h"

namespace durv::test {

// The sample is copied before the window exists, so a test can open and save over it without
// touching the source tree.
void DesktopTest::SetUp() {
    sample_ = dir.path() / "sample";
    std::filesystem::copy(sourceDir() / "sample", sample_, std::filesystem::copy_options::recursive);
    services = std::make_unique<desktop::DesktopServices>();
    auto answers = std::make_unique<AnsweredPrompts>();
    // Taken before the move below gives the prompts to the window; the pointer is good only while
    // that window lives.
    prompts = answers.get();
    window = std::make_unique<desktop::MainWindow>(std::make_unique<clsDURV>(), std::move(answers));
    window->show();
}

// Reverse of the order in SetUp: the services outlive the window, and `prompts` dangles once the
// window is gone.
void DesktopTest::TearDown() {
    window.reset();
    ui::FormRegistry::instance().clear();
    services.reset();
}

desktop::MainWindow& DesktopTest::openSample() {
    EXPECT_TRUE(window->openDocument(QString::fromStdString(samplePath("potomac.durvmap").string())))
        << prompts->notices.join("\n").toStdString();
    return *window;
}

// Returns at once, so call it before the action that opens the dialog: a modal dialog's nested
// loop blocks the caller but still fires this timer.
void whenModal(const QString& objectName, std::function<void(QWidget&)> handle, std::chrono::milliseconds timeout) {
    auto* timer = new QTimer(qApp);
    const QDeadlineTimer deadline(timeout);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, objectName, handle = std::move(handle), deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == objectName && modal->isVisible()) {
            // Stopped before `handle` runs, since a nested loop inside it would fire the timer
            // again and handle the dialog twice.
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

// The condition is tested before the deadline, so one that becomes true during the last turn still
// counts.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        // The 20 ms caps a turn; with no events pending it returns sooner.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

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
    // End of input makes sqlite3 finish and exit; without it the wait below would run out.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Empty lines are dropped: output "a\n\nb\n" gives two entries, so a row printed as nothing
    // shifts later indexes.
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace durv::test
