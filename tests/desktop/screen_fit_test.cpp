// Every window and dialog of the desktop opens inside the available area of its screen, with
// the frame its window manager draws: the main window, the settings, the dialogs of a whole
// retrieval (gage layer and its help, period and target, catalog browse and its question, the
// download window, the progress dialogs, the report), the attribute table and the hydrograph.
// Run offscreen and, by under_x_server.sh, on a real X server with openbox at 1024x700 and at
// a scale of 2; there a picture of the whole screen is kept for each window.
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <gmock/gmock.h>

#include "desktop/attribute_window.h"
#include "desktop/hydrograph_window.h"
#include "desktop/settings_dialog.h"
#include "desktop_fixture.h"
#include "dialogs/frmDURVLayers.h"
#include "dialogs/frmDURVinputs.h"
#include "dialogs/frmHelpDURVLayers.h"
#include "platform/qtwidgets/qt_test_driver.h"
#include "retrieval/frmSplash.h"
#include "retrieval/service_setting.h"
#include "support/test_service.h"

namespace durv::test {
namespace {

using platform::qtwidgets::QtTestDriver;

std::string text(const QRect& r) {
    return QString("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

bool onXServer() { return QGuiApplication::platformName() == "xcb"; }

// The screen as the test sees it, for the pictures' folder: "1024x700" or "800x500@2".
std::string screenName() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    QString name = QString("%1x%2").arg(screen->size().width()).arg(screen->size().height());
    if (screen->devicePixelRatio() != 1) name += QString("@%1").arg(screen->devicePixelRatio());
    return (onXServer() ? "x11_" : "offscreen_") + name.toStdString();
}

// Where each window was, with its frame, and the area it had to lie in.
struct Seen {
    std::string what;
    QRect frame;
    QRect area;
};

class ScreenFit : public ServiceDesktopTest {
protected:

    // Notes where the window lies once it is on the screen with its frame, and keeps a picture
    // of the whole screen. On X the window manager frames a window some time after it is shown;
    // on a loaded machine it may not have done so for a long while (a window not yet mapped has
    // a frame of 0x0). Such a window is taken where the program put it, with the frame the
    // manager drew around the main window, so that the test checks DURV's placement rather
    // than the manager's speed.
    void look(QWidget& shown, const std::string& what) {
        const auto framed = [&] {
            if (!shown.isVisible() || shown.frameGeometry().isEmpty()) return false;
            if (!onXServer()) return true;
            return shown.windowHandle() && shown.windowHandle()->isExposed() &&
                   shown.frameGeometry() != shown.geometry();
        };
        const bool first = seen.empty();
        QRect frame;
        if (waitFor(framed, std::chrono::seconds(first ? 60 : 10))) {
            frame = shown.frameGeometry();
            if (first) managerFrame = {shown.geometry().left() - frame.left(), shown.geometry().top() - frame.top(),
                                       frame.right() - shown.geometry().right(),
                                       frame.bottom() - shown.geometry().bottom()};
        } else {
            ASSERT_FALSE(first) << what << " was not framed by the window manager within 60 s";
            ASSERT_TRUE(shown.isVisible()) << what << " closed before it was on the screen";
            frame = shown.geometry().marginsAdded(managerFrame);
            std::cerr << what << ": not framed yet by the window manager; taken at " << text(shown.geometry())
                      << " with the main window's frame\n";
        }
        seen.push_back({what, frame, shown.screen()->availableGeometry()});
        if (onXServer()) {
            const auto file = artifactsDir() / "desktop" / "screen" / screenName() / (what + ".png");
            std::filesystem::create_directories(file.parent_path());
            shown.screen()->grabWindow(0).save(QString::fromStdString(file.string()), "PNG");
        }
    }

    std::vector<Seen> seen;
    QMargins managerFrame;  // the frame around the main window, the first one looked at
};

TEST_F(ScreenFit, EveryWindowAndDialogOpensInsideTheScreen) {
    look(*window, "main_window");
    {
        desktop::SettingsDialog settings(window.get());
        settings.show();
        look(settings, "settings");
    }

    const auto outDir = dir.path() / "out";
    std::filesystem::create_directories(outDir);
    driver->onForm<frmHelpDURVLayers>([&](frmHelpDURVLayers& form, QDialog& w) {
        look(w, "frmHelpDURVLayers");
        QtTestDriver::click(w, form.cmdOK);
    });
    driver->onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) {
        look(w, "frmDURVLayers");
        QtTestDriver::click(w, form.cmdHelp);
        QtTestDriver::click(w, form.cmdOK);
    });
    driver->onForm<frmDURVinputs>([&](frmDURVinputs& form, QDialog& w) {
        look(w, "frmDURVinputs");
        whenModal("CatalogBrowseDialog", [&](QWidget& browse) {
            look(browse, "catalog_browse");
            auto* location = browse.findChild<QLineEdit*>("txtLocation");
            location->setText(QString::fromStdString(outDir.string()));
            emit location->returnPressed();
            whenModal("NewGeodatabaseDialog", [&](QWidget& ask) {
                look(ask, "new_geodatabase");
                static_cast<QInputDialog&>(ask).setTextValue("flows");
                static_cast<QInputDialog&>(ask).accept();
            });
            browse.findChild<QPushButton*>("cmdNewGeodatabase")->click();
            browse.findChild<QLineEdit*>("txtName")->setText("DailyFlow");
            browse.findChild<QPushButton*>("cmdSave")->click();
        });
        QtTestDriver::click(w, form.cmdOK);
    });
    // The first page is held back until the download window has been seen (it would close
    // before a loaded machine has framed it); the broken answer is then tried again.
    FaultOptions firstPage;
    firstPage.times = 1;
    service->setFault(ServiceFault::Stall, firstPage);
    int downloads = 0;
    driver->onForm<frmSplash>([&](frmSplash& form, QDialog& w) {
        if (downloads++ == 0) {
            look(w, "frmSplash");
            service->setFault(ServiceFault::None);
        }
        EXPECT_TRUE(driver->waitUntil([&] { return !form.isShown(); }, std::chrono::seconds(20)));
    });
    // The hook runs just before the box's own loop shows it.
    driver->onMessageBox([&](const ui::MessageBoxRequest&, QMessageBox& box) {
        box.show();
        look(box, "run_report");
    });
    // The progress dialogs come and go by themselves: where each one first shows.
    std::set<QWidget*> progressSeen;
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] {
        for (auto* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible() && progressSeen.insert(p).second)
                seen.push_back({"progress " + p->windowTitle().toStdString(), p->frameGeometry(),
                                p->screen()->availableGeometry()});
    });
    progress.start(1);
    window->commandAction()->trigger();
    progress.stop();
    ASSERT_FALSE(driver->failure()) << *driver->failure();
    EXPECT_GT(downloads, 0);
    EXPECT_FALSE(progressSeen.empty());

    const auto table = window->session().standaloneTables();
    ASSERT_FALSE(table.empty());
    auto* attributes = window->openTable(table.back().key());
    ASSERT_NE(attributes, nullptr);
    look(*attributes, "attribute_table");
    auto* hydrograph = window->openHydrograph(table.back().key());
    ASSERT_NE(hydrograph, nullptr);
    look(*hydrograph, "hydrograph");

    for (const auto& s : seen) {
        SCOPED_TRACE(s.what);
        EXPECT_TRUE(s.area.contains(s.frame)) << s.what << " at " << text(s.frame) << ", outside " << text(s.area);
        EXPECT_FALSE(s.frame.isEmpty()) << s.what;
    }
}

// A window keeps the size and place the user left it at on this screen, and opens as new
// where that would not fit (another, smaller screen took its place).
TEST_F(ScreenFit, AWindowOpensWhereItWasLeftOnThisScreenIfItStillFits) {
    const auto tables = window->session().layers();
    ASSERT_FALSE(tables.empty());
    const auto key = tables.front().key();
    const QRect area = window->screen()->availableGeometry();
    auto* first = window->openTable(key);
    ASSERT_NE(first, nullptr);
    look(*first, "attribute_table_first");
    const QRect left(area.topLeft() + QPoint(40, 60), QSize(area.width() / 2, area.height() / 2));
    first->setGeometry(left);
    QApplication::processEvents();
    waitFor([&] { return first->geometry() == left; }, std::chrono::seconds(2));
    const QRect keptAt = first->geometry();
    first->close();
    QApplication::processEvents();

    auto* again = window->openTable(key);
    ASSERT_NE(again, nullptr);
    look(*again, "attribute_table_again");
    EXPECT_EQ(again->size(), keptAt.size());
    EXPECT_LE((again->geometry().topLeft() - keptAt.topLeft()).manhattanLength(), 2) << text(again->geometry());
    again->close();
    QApplication::processEvents();

    // Kept larger than this screen: it opens at a size that fits instead.
    QSettings settings;
    for (const QString& k : settings.allKeys())
        if (k.startsWith("windows/attributeTable/")) settings.setValue(k, QRect(0, 0, area.width() + 300, area.height() + 200));
    auto* fitted = window->openTable(key);
    ASSERT_NE(fitted, nullptr);
    look(*fitted, "attribute_table_fitted");
    EXPECT_TRUE(area.contains(seen.back().frame)) << text(seen.back().frame);
}

}  // namespace
}  // namespace durv::test
