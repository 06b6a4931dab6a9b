// The windows as a window manager shows them (run by under_x_server.sh on Xvfb with openbox;
// skipped elsewhere): which actions the manager allows on each dialog (a dialog of one size
// offers no minimise, maximise or resize), and screenshots that take in the title bar and
// frame, grabbed from the screen.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gmock/gmock.h>

#include "desktop/settings_dialog.h"
#include "desktop_fixture.h"
#include "dialogs/frmDURVLayers.h"
#include "dialogs/frmDURVinputs.h"
#include "dialogs/frmHelpDURVLayers.h"
#include "platform/qtwidgets/qt_test_driver.h"
#include "retrieval/service_setting.h"
#include "support/test_service.h"

namespace durv::test {
namespace {

using ::testing::Contains;
using ::testing::Not;
using platform::qtwidgets::QtTestDriver;

bool underWindowManager() {
    return QGuiApplication::platformName() == "xcb" && !qEnvironmentVariableIsEmpty("DURV_WINDOW_MANAGER");
}

// The actions the window manager allows on a top-level window (_NET_WM_ALLOWED_ACTIONS),
// once it manages the window; empty when it does not within the time.
QStringList allowedActions(QWidget& window) {
    QStringList actions;
    waitFor(
        [&] {
            QProcess xprop;
            xprop.start("xprop", {"-id", QString::number(window.winId()), "_NET_WM_ALLOWED_ACTIONS"});
            if (!xprop.waitForFinished(5000)) return false;
            const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
            if (!out.contains("_NET_WM_ACTION_")) return false;
            actions.clear();
            for (QString part : out.section('=', 1).split(',')) actions << part.trimmed().remove("_NET_WM_ACTION_");
            return true;
        },
        std::chrono::seconds(5));
    return actions;
}

// A picture of the window with the frame the manager draws around it, from the screen.
void frameScreenshot(QWidget& window, const std::string& name) {
    waitFor([&] { return window.frameGeometry() != window.geometry(); }, std::chrono::seconds(2));
    QApplication::processEvents();
    const QRect frame = window.frameGeometry();
    const QPixmap picture = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const auto file = artifactsDir() / "desktop" / (name + ".png");
    std::filesystem::create_directories(file.parent_path());
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG")) << file;
}

// The window's Motif hints as the window system got them: flags, functions, decorations.
std::vector<unsigned> motifHints(QWidget& window) {
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window.winId()), "_MOTIF_WM_HINTS"});
    xprop.waitForFinished(5000);
    std::vector<unsigned> values;
    for (const QString& part : QString::fromUtf8(xprop.readAllStandardOutput()).section('=', 1).split(','))
        values.push_back(part.trimmed().toUInt(nullptr, 16));
    return values;
}

// A dialog of one size: the manager lets it be moved and closed, not resized or maximised,
// and the window asks for no minimise or maximise button or function. (Openbox keeps its
// minimise button whatever a window asks; other managers follow the Motif hints.)
void expectFixedDialogActions(QWidget& window, const std::string& what) {
    const QStringList actions = allowedActions(window);
    ASSERT_FALSE(actions.isEmpty()) << what << ": the window manager did not take the window";
    const std::string all = actions.join(" ").toStdString();
    EXPECT_THAT(actions, Contains("CLOSE")) << what << ": " << all;
    EXPECT_THAT(actions, Contains("MOVE")) << what << ": " << all;
    EXPECT_THAT(actions, Not(Contains("MAXIMIZE_HORZ"))) << what << ": " << all;
    EXPECT_THAT(actions, Not(Contains("MAXIMIZE_VERT"))) << what << ": " << all;
    EXPECT_THAT(actions, Not(Contains("RESIZE"))) << what << ": " << all;

    constexpr unsigned kFunctionsGiven = 1, kDecorationsGiven = 2;
    constexpr unsigned kMinimizeFunction = 0x08, kMaximizeFunction = 0x10;
    constexpr unsigned kMinimizeButton = 0x20, kMaximizeButton = 0x40, kAllDecorations = 0x01;
    const auto hints = motifHints(window);
    ASSERT_GE(hints.size(), 3u) << what;
    EXPECT_EQ(hints[0] & (kFunctionsGiven | kDecorationsGiven), kFunctionsGiven | kDecorationsGiven) << what;
    EXPECT_EQ(hints[1] & (kMinimizeFunction | kMaximizeFunction), 0u) << what;
    EXPECT_EQ(hints[2] & (kMinimizeButton | kMaximizeButton | kAllDecorations), 0u) << what;
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << what;
}

class UnderWindowManager : public DesktopTest {
protected:
    void SetUp() override {
        if (!underWindowManager()) GTEST_SKIP() << "needs an X server with a window manager (under_x_server.sh)";
        DesktopTest::SetUp();
        openSample();
    }
    std::unique_ptr<TestService> service_;
};

TEST_F(UnderWindowManager, TheDialogsOfOneSizeAskForNoMinimiseMaximiseOrResize) {
    service_ = std::make_unique<TestService>(samplePath("service"));
    setServiceBaseAddress(service_->baseUrl());
    QtTestDriver driver(services->toolkit());
    const auto outDir = dir.path() / "out";
    std::filesystem::create_directories(outDir);

    driver.onForm<frmHelpDURVLayers>([&](frmHelpDURVLayers& form, QDialog& w) {
        expectFixedDialogActions(w, "frmHelpDURVLayers");
        frameScreenshot(w, "x11_frmHelpDURVLayers");
        QtTestDriver::click(w, form.cmdOK);
    });
    driver.onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) {
        expectFixedDialogActions(w, "frmDURVLayers");
        frameScreenshot(w, "x11_frmDURVLayers");
        QtTestDriver::click(w, form.cmdHelp);
        QtTestDriver::click(w, form.cmdOK);
    });
    driver.onForm<frmDURVinputs>([&](frmDURVinputs& form, QDialog& w) {
        expectFixedDialogActions(w, "frmDURVinputs");
        frameScreenshot(w, "x11_frmDURVinputs");
        QtTestDriver::click(w, form.cmdCancel);
    });
    window->commandAction()->trigger();
    ASSERT_FALSE(driver.failure()) << *driver.failure();

    // A message box and the settings dialog likewise.
    driver.onMessageBox([&](const ui::MessageBoxRequest&, QMessageBox& box) {
        expectFixedDialogActions(box, "message box");
        frameScreenshot(box, "x11_message_box");
    });
    ui::MsgBox("No time series records created.  Check gage ID or period of record for data retrieval");

    desktop::SettingsDialog settings(window.get());
    settings.show();
    expectFixedDialogActions(settings, "settings");
    frameScreenshot(settings, "x11_settings");
    settings.close();

    frameScreenshot(*window, "x11_main_window");
    setServiceBaseAddress("");
}

}  // namespace
}  // namespace durv::test
