// A whole retrieval on the desktop: the command's button, the real dialogs (gage layer,
// period and target, catalog browse with a new geodatabase), the download window loading
// each gage's page from the local test service, the progress dialogs and the run report;
// then the new table in the contents, its attribute table and its hydrograph. Every window
// is saved as a screenshot.
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QtCharts/QChart>
#include <QtCharts/QAbstractSeries>
#include <QtCharts/QLogValueAxis>

#include <gmock/gmock.h>

#include "desktop/attribute_window.h"
#include "desktop/contents_panel.h"
#include "desktop/desktop_settings.h"
#include "desktop/hydrograph_window.h"
#include "desktop/map_canvas.h"
#include "desktop_fixture.h"
#include "dialogs/frmDURVFields.h"
#include "dialogs/frmDURVLayers.h"
#include "dialogs/frmDURVinputs.h"
#include "dialogs/frmHelpDURVFields.h"
#include "dialogs/frmHelpDURVLayers.h"
#include "platform/geopackage/geodatabase.h"
#include "platform/qtwidgets/qt_test_driver.h"
#include "retrieval/frmSplash.h"
#include "retrieval/prefetch_setting.h"
#include "retrieval/retry_policy.h"
#include "retrieval/service_setting.h"
#include "runstate/modGlobals.h"
#include "support/test_service.h"

namespace durv::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::SizeIs;
using platform::qtwidgets::QtTestDriver;

// Takes one picture of the first progress dialog that shows while the run goes on.
class ProgressWatcher {
public:
    ProgressWatcher() {
        // The connection names no context object, but it ends with the watcher all the same: the
        // sender timer_ is a member, so the captured this cannot be used after the watcher is
        // gone.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // taken_ is tested for each widget and not once before the loop, so two progress
            // dialogs open in the same tick still give one picture.
            for (auto* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible() && !taken_) {
                    screenshot(*p, "progress_dialog");
                    taken_ = true;
                }
        });
        // The timer fires only while an event loop runs, which during a run means the loops inside
        // the command. A dialog that opens and closes between two ticks is missed, so callers must
        // allow taken() to stay false.
        timer_.start(1);
    }
    bool taken() const { return taken_; }

private:
    QTimer timer_;
    bool taken_ = false;
};

class DesktopRetrieval : public ServiceDesktopTest {
protected:
    // Get DURV Data with the dialogs' defaults into a new table DailyFlow of outDir/flows.mdb,
    // each download window waited out; the report's text and its details.
    struct Report {
        std::string text;
        QString details;
    };
    // Runs the command once and returns what the message box showed. It does not look at
    // driver->failure(), so the caller checks that before trusting the result; with no message
    // box, both members come back empty.
    Report runToTheReport(const std::filesystem::path& outDir, const char* screenshotName = nullptr) {
        std::filesystem::create_directories(outDir);
        driver->onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) { QtTestDriver::click(w, form.cmdOK); });
        driver->onForm<frmDURVinputs>([&](frmDURVinputs& form, QDialog& w) {
            chooseNewGeodatabase(outDir, "flows", "DailyFlow", false);
            QtTestDriver::click(w, form.cmdOK);
        });
        driver->onForm<frmSplash>([&](frmSplash& form, QDialog&) {
            // Nothing is clicked here: the handler keeps events going until the window hides
            // itself. The 20 seconds are only an upper bound, well above the one-second page limit
            // that one of the tests sets.
            EXPECT_TRUE(driver->waitUntil([&] { return !form.isShown(); }, std::chrono::seconds(20)));
        });
        Report report;
        // report can be filled by reference because the box opens inside the trigger call below,
        // while this function is still on the stack.
        driver->onMessageBox([&](const ui::MessageBoxRequest& request, QMessageBox& box) {
            report.text = request.prompt;
            report.details = box.detailedText();
            if (screenshotName) screenshot(box, screenshotName);
        });
        window->commandAction()->trigger();
        return report;
    }

};

TEST_F(DesktopRetrieval, TheCommandRunsThroughTheDialogsAndTheTableOpensAsAHydrograph) {
    const auto outDir = dir.path() / "out";
    std::filesystem::create_directories(outDir);
    const auto gdbPath = outDir / "flows.mdb";

    driver->onForm<frmHelpDURVLayers>([&](frmHelpDURVLayers& form, QDialog& w) {
        screenshot(w, "frmHelpDURVLayers");
        QtTestDriver::click(w, form.cmdOK);
    });
    driver->onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) {
        screenshot(w, "frmDURVLayers");
        QtTestDriver::click(w, form.cmdHelp);
        EXPECT_EQ(QtTestDriver::text(w, form.cboLyr1), "Gages");
        EXPECT_EQ(QtTestDriver::text(w, form.cboLyr1Fld1), "GageID");
        EXPECT_EQ(QtTestDriver::text(w, form.cboLyr1Fld2), "HydroID");
        QtTestDriver::click(w, form.cmdOK);
    });
    driver->onForm<frmDURVinputs>([&](frmDURVinputs& form, QDialog& w) {
        screenshot(w, "frmDURVinputs");
        chooseNewGeodatabase(outDir, "flows", "DailyFlow", true);
        QtTestDriver::click(w, form.cmdOK);
    });
    int downloads = 0;
    bool waitCursor = false;
    driver->onForm<frmSplash>([&](frmSplash& form, QDialog& w) {
        if (downloads++ == 0) screenshot(w, "frmSplash");
        waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        // The window captures the page and hides itself.
        EXPECT_TRUE(driver->waitUntil([&] { return !form.isShown(); }, std::chrono::seconds(20)));
    });
    std::string report;
    QString details;
    driver->onMessageBox([&](const ui::MessageBoxRequest& request, QMessageBox& box) {
        report = request.prompt;
        details = box.detailedText();
        screenshot(box, "run_report");
    });

    ProgressWatcher progress;
    window->commandAction()->trigger();
    ASSERT_FALSE(driver->failure()) << *driver->failure();

    // The run showed the wait cursor while it went on, and took it away at its end.
    EXPECT_TRUE(waitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Every gage was asked for; the three the service does not know are listed as failed.
    EXPECT_THAT(service->requests(), SizeIs(12));
    EXPECT_EQ(downloads, 12);
    EXPECT_THAT(report, HasSubstr("01608500"));
    EXPECT_THAT(report, HasSubstr("01644000"));
    EXPECT_THAT(report, HasSubstr("01645000"));
    EXPECT_THAT(report, ::testing::Not(HasSubstr("01646500")));
    // Its details tell every gage's outcome.
    EXPECT_EQ(details.count("\n"), 12) << details.toStdString();
    EXPECT_THAT(details.toStdString(), HasSubstr("gage 1/12 01646500: written, "));
    EXPECT_THAT(details.toStdString(),
                HasSubstr("gage 8/12 01608500: failed, the service sent no data for it in the period"));

    // The table is in the contents, which show their "Source" view; the map has changed.
    EXPECT_TRUE(window->isWindowModified());
    auto* contents = window->contents();
    EXPECT_EQ(contents->tabs()->tabText(contents->tabs()->currentIndex()), "Source");
    auto tables = window->session().standaloneTables();
    ASSERT_THAT(tables, SizeIs(1));
    EXPECT_EQ(tables[0].name(), "DailyFlow");
    auto* item = contents->itemNamed("DailyFlow");
    ASSERT_NE(item, nullptr);
    auto menu = contents->contextMenu(item);
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (auto* a : menu->actions()) entries << a->text();
    EXPECT_THAT(entries.join(",").toStdString(), HasSubstr("Show Hydrograph"));
    screenshot(*window, "main_window_after_run");

    // The attribute table shows every row written.
    const auto written = platform::geopackage::openGeodatabase(gdbPath.string())->openTable("DailyFlow")->rowCount();
    EXPECT_GT(written, 0);
    auto* table = window->openTable(tables[0].key());
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(rowsRead(*table));
    EXPECT_EQ(table->view()->model()->rowCount(), written);
    screenshot(*table, "attribute_table_daily_flow");

    // The hydrograph from the table's context menu: one line per gage with data, named by
    // the gage layer.
    for (auto* a : menu->actions())
        if (a->text() == "Show Hydrograph") a->trigger();
    auto hydrographs = window->findChildren<desktop::HydrographWindow*>();
    ASSERT_THAT(hydrographs, SizeIs(1));
    auto* hydrograph = hydrographs[0];
    const QStringList legend = hydrograph->legendLabels();
    EXPECT_THAT(legend, SizeIs(9));
    EXPECT_TRUE(legend.contains("2001 Potomac River near Washington DC Little Falls")) << legend.join("; ").toStdString();
    screenshot(*hydrograph, "hydrograph");
    // The discharge axis draws the nice numbers it holds (0 to 100,000 by 20,000), also once
    // the lines were drawn again for the laid-out plot.
    QStringList labels;
    for (auto* graphic : hydrograph->chart()->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(graphic); text && text->isVisible()) labels << text->toPlainText();
    EXPECT_TRUE(labels.contains("20000")) << labels.join(" ").toStdString();

    // Unticking the first gage in the list hides its lines, which stay hidden on the log axis;
    // its entry stays to bring it back.
    auto* list = hydrograph->gageList();
    ASSERT_EQ(list->count(), 9);
    EXPECT_EQ(list->item(0)->text(), legend.front());
    auto linesOf = [&](const QString& name) {
        QList<QAbstractSeries*> lines;
        for (auto* line : hydrograph->chart()->series())
            if (line->name() == name) lines << line;
        return lines;
    };
    auto allShown = [&](const QString& name, bool shown) {
        const auto lines = linesOf(name);
        return !lines.isEmpty() && std::all_of(lines.begin(), lines.end(), [&](auto* l) { return l->isVisible() == shown; });
    };
    list->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(allShown(legend[0], false));
    EXPECT_TRUE(allShown(legend[1], true));
    hydrograph->logScaleBox()->click();
    EXPECT_TRUE(hydrograph->logScale());
    EXPECT_FALSE(hydrograph->chart()->axes(Qt::Vertical).isEmpty());
    EXPECT_NE(qobject_cast<QLogValueAxis*>(hydrograph->chart()->axes(Qt::Vertical).front()), nullptr);
    EXPECT_TRUE(allShown(legend[0], false));
    list->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(allShown(legend[0], true));
    screenshot(*hydrograph, "hydrograph_log");
    if (!progress.taken()) GTEST_LOG_(INFO) << "no progress dialog was on the screen long enough for a picture";
}

TEST_F(DesktopRetrieval, TheMapKeepsTheUsersExtentThroughACancelledAndACompletedRun) {
    auto* canvas = window->canvas();
    canvas->zoomTo(QRectF(-77.5, 39.1, 0.3, 0.2));
    // The extent is read back from the canvas and not taken from the rectangle above, so the test
    // does not depend on zoomTo showing exactly what it was given.
    const QRectF before = canvas->visibleExtent();

    // Cancelled at once in the first dialog: the map is untouched.
    driver->onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) { QtTestDriver::click(w, form.cmdCancel); });
    window->commandAction()->trigger();
    ASSERT_FALSE(driver->failure()) << *driver->failure();
    EXPECT_EQ(canvas->visibleExtent(), before);

    // A whole run, which adds its table to the map, keeps it too.
    const auto outDir = dir.path() / "out";
    std::filesystem::create_directories(outDir);
    // The first run was answered with cmdCancel; this one has to go on, so the form gets a new
    // answer before the second trigger.
    driver->onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) { QtTestDriver::click(w, form.cmdOK); });
    driver->onForm<frmDURVinputs>([&](frmDURVinputs& form, QDialog& w) {
        chooseNewGeodatabase(outDir, "flows", "DailyFlow", false);
        QtTestDriver::click(w, form.cmdOK);
    });
    driver->onForm<frmSplash>([&](frmSplash& form, QDialog&) {
        EXPECT_TRUE(driver->waitUntil([&] { return !form.isShown(); }, std::chrono::seconds(20)));
    });
    window->commandAction()->trigger();
    ASSERT_FALSE(driver->failure()) << *driver->failure();
    // Without this check the extent could be unchanged merely because nothing was added to the
    // map.
    ASSERT_THAT(window->session().standaloneTables(), SizeIs(1));
    EXPECT_EQ(canvas->visibleExtent(), before);
}

TEST_F(DesktopRetrieval, AnExistingTableWithOtherFieldNamesIsWrittenThroughTheFieldDialog) {
    const auto gdbPath = makeTableWithOtherFieldNames(dir.path() / "out", "flows", "Flows");

    driver->onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) { QtTestDriver::click(w, form.cmdOK); });
    driver->onForm<frmDURVinputs>([&](frmDURVinputs& form, QDialog& w) {
        chooseTable(gdbPath, "Flows");  // the catalog: the geodatabase and its table
        QtTestDriver::click(w, form.cmdOK);
    });
    driver->onForm<frmHelpDURVFields>([&](frmHelpDURVFields& form, QDialog& w) {
        screenshot(w, "frmHelpDURVFields");
        QtTestDriver::click(w, form.cmdOK);
    });
    driver->onForm<frmDURVFields>([&](frmDURVFields& form, QDialog& w) {
        QtTestDriver::click(w, form.cmdHelp);
        QtTestDriver::pick(w, form.cboFld1, "GageKey");
        QtTestDriver::pick(w, form.cboFld2, "Kind");
        EXPECT_EQ(QtTestDriver::text(w, form.cboFld3), "Day");
        EXPECT_EQ(QtTestDriver::text(w, form.cboFld4), "Cfs");
        screenshot(w, "frmDURVFields");
        QtTestDriver::click(w, form.cmdOK);
    });
    driver->onForm<frmSplash>([&](frmSplash& form, QDialog&) {
        EXPECT_TRUE(driver->waitUntil([&] { return !form.isShown(); }, std::chrono::seconds(20)));
    });
    window->commandAction()->trigger();
    ASSERT_FALSE(driver->failure()) << *driver->failure();

    // The rows went into the fields the user chose: the gage's HydroID in GageKey.
    auto tables = window->session().standaloneTables();
    ASSERT_THAT(tables, SizeIs(1));
    auto table = tables[0].rows();
    ASSERT_GT(table->rowCount(), 0);
    const Fields fields = table->fields();
    auto cursor = table->search();
    auto first = cursor->nextRow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(valueText(first->value(fields.findField("GageKey"))), "2001");
    EXPECT_EQ(valueText(first->value(fields.findField("Day"))), "1998-08-01");
    EXPECT_FALSE(isNull(first->value(fields.findField("Cfs"))));
}

// The handler of the first dialog runs while the command is still in progress, so it tries the
// actions that would replace the map, close the window or start again from there, checks that
// nothing changed, and only then cancels.
TEST_F(DesktopRetrieval, WhileTheCommandRunsTheMapStaysAndTheWindowStaysOpen) {
    const QString other = QString::fromStdString(samplePath("gages.gpkg").string());
    driver->onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) {
        // newDocument is not checked by a result; that it was refused shows below in the three
        // layers and the unchanged document path.
        window->newDocument();
        EXPECT_FALSE(window->openDocument(other));
        EXPECT_FALSE(window->addData(other, "Rivers"));
        window->close();
        window->commandAction()->trigger();  // a second run is not started inside the first
        EXPECT_TRUE(window->isVisible());
        EXPECT_THAT(window->session().layers(), SizeIs(3));
        EXPECT_TRUE(window->documentPath().endsWith("potomac.durvmap"));
        QtTestDriver::click(w, form.cmdCancel);
    });
    window->commandAction()->trigger();
    ASSERT_FALSE(driver->failure()) << *driver->failure();
    // The refusals are silent: none of the attempts raised a notice.
    EXPECT_THAT(prompts->notices, ::testing::IsEmpty());

    // Afterwards the File menu works again.
    window->newDocument();
    // The same calls that had no effect during the run now work: the map goes from three layers to
    // none, and addData brings it to one.
    EXPECT_THAT(window->session().layers(), SizeIs(0));
    EXPECT_TRUE(window->addData(other, "Rivers"));
    EXPECT_THAT(window->session().layers(), SizeIs(1));
}

TEST_F(DesktopRetrieval, CancelAllGagesEndsTheRunWithoutAddingTheTable) {
    const auto outDir = dir.path() / "out";
    std::filesystem::create_directories(outDir);
    service->setFault(ServiceFault::Stall);  // the first page never completes
    setPrefetchDepth(0);                      // and is the only one asked for
    // The depth outlives the test, so a destructor puts it back, also when a failed ASSERT leaves
    // the function early.
    struct DepthBack {
        ~DepthBack() { setPrefetchDepth(kDefaultPrefetchDepth); }
    } depthBack;

    driver->onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) { QtTestDriver::click(w, form.cmdOK); });
    driver->onForm<frmDURVinputs>([&](frmDURVinputs& form, QDialog& w) {
        chooseNewGeodatabase(outDir, "flows", "DailyFlow", false);
        QtTestDriver::click(w, form.cmdOK);
    });
    int downloads = 0;
    driver->onForm<frmSplash>([&](frmSplash& form, QDialog& w) {
        ++downloads;
        // Cancelling waits until the request has reached the service, so a download is really in
        // progress. The count of exactly one also shows that no further page was fetched ahead.
        EXPECT_TRUE(driver->waitUntil([&] { return service->requests().size() == 1; }, std::chrono::seconds(10)));
        QtTestDriver::click(w, form.cmdCancelAll);
    });
    window->commandAction()->trigger();
    // The fault is cleared before the ASSERT, which could otherwise leave the test with the
    // service still stalling.
    service->reset();
    ASSERT_FALSE(driver->failure()) << *driver->failure();
    // One window for 12 gages: after the cancel no window opened for the other eleven.
    EXPECT_EQ(downloads, 1);
    EXPECT_TRUE(window->session().standaloneTables().empty());
    EXPECT_FALSE(window->isWindowModified());  // the contents view switched, nothing was added
    // A geodatabase was named in the dialog, but a run that wrote no rows leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(outDir / "flows.mdb"));
    EXPECT_TRUE(window->commandAction()->isEnabled());
}

TEST_F(DesktopRetrieval, ACancelledRunSaysInTheStatusBarHowManyRowsItKept) {
    const auto outDir = dir.path() / "out";
    std::filesystem::create_directories(outDir);
    service->setFault(ServiceFault::Stall, "01631000");  // the fourth gage's page never completes

    driver->onForm<frmDURVLayers>([&](frmDURVLayers& form, QDialog& w) { QtTestDriver::click(w, form.cmdOK); });
    driver->onForm<frmDURVinputs>([&](frmDURVinputs& form, QDialog& w) {
        chooseNewGeodatabase(outDir, "flows", "DailyFlow", false);
        QtTestDriver::click(w, form.cmdOK);
    });
    bool cancelled = false;
    driver->onForm<frmSplash>([&](frmSplash& form, QDialog& w) {
        if (!driver->waitUntil([&] { return !form.isShown(); }, std::chrono::milliseconds(1500))) {
            cancelled = true;
            QtTestDriver::click(w, form.cmdCancelAll);
        }
    });
    bool boxShown = false;
    driver->onMessageBox([&](const ui::MessageBoxRequest&, QMessageBox&) { boxShown = true; });
    window->commandAction()->trigger();
    service->reset();
    ASSERT_FALSE(driver->failure()) << *driver->failure();
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(boxShown);  // nothing modal

    std::int64_t kept = 0;
    if (std::filesystem::exists(outDir / "flows.mdb"))
        kept = platform::geopackage::openGeodatabase((outDir / "flows.mdb").string())->openTable("DailyFlow")->rowCount();
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QString("Run cancelled: %1 %2 kept in DailyFlow (flows.mdb).").arg(kept).arg(kept == 1 ? "row" : "rows"));
    EXPECT_GT(kept, 0);
}

TEST_F(DesktopRetrieval, AGageSlowerThanTheTimeLimitIsGivenUpAndTheDetailsSayWhy) {
    desktop::DesktopSettings::setPageTimeLimitSeconds(1);
    service->setFault(ServiceFault::Stall, "01636500");  // the third gage's page never completes
    const Report report = runToTheReport(dir.path() / "out");
    // The limit is set back before the first ASSERT, so a failure here does not carry the
    // one-second limit into other tests.
    desktop::DesktopSettings::setPageTimeLimitSeconds(0);
    service->reset();
    ASSERT_FALSE(driver->failure()) << *driver->failure();
    EXPECT_THAT(report.text, HasSubstr("01636500"));
    // The expected text leaves its parenthesis open, so the report may add more after the
    // sentence. The 1 in it is the limit set above.
    EXPECT_THAT(report.details.toStdString(), HasSubstr("gage 3/12 01636500: failed, the page was not downloaded (The page "
                                                        "did not complete within 1 seconds."));
}

// An error page for a gage (the service's 404, its 500, a 503 that stays after every retry):
// the report lists the gage as failed and its details name the HTTP status, as `durv run`
// does; the other gages are written.
TEST_F(DesktopRetrieval, AGageAnsweredWithAnErrorPageHasItsHttpStatusInTheDetails) {
    // One retry after 5 milliseconds keeps the test short, since the 503 is answered again on each
    // attempt.
    RetrySettings fast;
    fast.retries = 1;
    fast.firstDelay = std::chrono::milliseconds(5);
    setRetrySettings(fast);
    struct Case {
        ServiceFault fault;
        const char* says;
    };
    const Case cases[] = {{ServiceFault::Status404, "HTTP 404 Not Found"},
                          {ServiceFault::Status500, "HTTP 500 Internal Server Error"},
                          {ServiceFault::Status503, "HTTP 503 Service Unavailable"}};
    int run = 0;
    for (const Case& c : cases) {
        // Each case starts from a service without the previous case's fault and requests.
        service->reset();
        service->setFault(c.fault, "01636500");  // the third gage
        // Each case gets its own folder, out0 to out2, because runToTheReport makes a new flows
        // geodatabase on every call. Only the 503 case is photographed.
        const Report report = runToTheReport(dir.path() / ("out" + std::to_string(run++)),
                                             c.fault == ServiceFault::Status503 ? "run_report_http_status" : nullptr);
        ASSERT_FALSE(driver->failure()) << *driver->failure();
        EXPECT_THAT(report.text, HasSubstr("01636500")) << c.says;
        EXPECT_THAT(report.details.toStdString(),
                    HasSubstr(std::string("gage 3/12 01636500: failed, the service answered with an error page (") +
                              c.says + ")"));
        // The first gage is written in each case, so one gage's error page does not spoil the
        // others.
        EXPECT_THAT(report.details.toStdString(), HasSubstr("gage 1/12 01646500: written, ")) << c.says;
    }
    service->reset();
    // An empty initializer gives a default RetrySettings, which undoes the fast settings for the
    // tests that follow.
    setRetrySettings({});
}

}  // namespace
}  // namespace durv::test
