// Layers dragged in the table of contents, as the user drags them: pressed and moved with the
// mouse until the view starts its drag, then dropped above or below another layer. Offscreen,
// where the platform ends every drag at once, the drag's own data is dropped through the
// view's drag-and-drop events; on a real X server (under_x_server.sh) xdotool moves the
// server's pointer and the whole drag is the platform's.
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <fstream>

#include <gmock/gmock.h>

#include "desktop/contents_panel.h"
#include "desktop/map_canvas.h"
#include "desktop_fixture.h"

namespace durv::test {
namespace {

using ::testing::ElementsAre;

bool onXServer() { return QGuiApplication::platformName() == "xcb"; }

class ContentsDragTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (onXServer() && QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "xdotool is needed to drag on an X server";
        openSample();
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QApplication::processEvents();
        window->canvas()->zoomToFullExtent();
    }

    QTreeWidget* tree() const { return window->contents()->tree(); }
    std::vector<std::string> layerNames() const {
        std::vector<std::string> names;
        for (const auto& e : window->session().layers()) names.push_back(e.name());
        return names;
    }
    QRect rectOf(const QString& name) const {
        auto* item = window->contents()->itemNamed(name);
        EXPECT_NE(item, nullptr) << name.toStdString();
        return item ? tree()->visualItemRect(item) : QRect();
    }
    // Points over an item's upper and lower half, where a drop goes above or below it.
    QPoint upperHalf(const QString& name) const { return rectOf(name).center() - QPoint(0, rectOf(name).height() / 4); }
    QPoint lowerHalf(const QString& name) const { return rectOf(name).center() + QPoint(0, rectOf(name).height() / 4); }

    // Drags the item by its middle to a point of the tree's viewport, as a user does. Returns
    // whether a drag started.
    bool drag(const QString& name, QPoint to) { return onXServer() ? dragOnXServer(name, to) : dragOffscreen(name, to); }

    bool dragOffscreen(const QString& name, QPoint to) {
        QWidget* viewport = tree()->viewport();
        const QPoint from = rectOf(name).center();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the drags before
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + QPoint(0, 2));
        // Past the drag distance the view starts its drag; the offscreen platform ends it at once
        // and the drag object stays until the event loop deletes it.
        QTest::mouseMove(viewport, from + QPoint(0, QApplication::startDragDistance() + 4));
        const auto drags = tree()->findChildren<QDrag*>();
        if (drags.isEmpty() || !drags.back()->mimeData()) {
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, from);
            return false;
        }
        const QMimeData* data = drags.back()->mimeData();
        const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
        QDragEnterEvent enter(to, actions, data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(to, actions, data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        if (enter.isAccepted() && move.isAccepted()) {
            QDropEvent drop(QPointF(to), actions, data, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &drop);
        } else {
            QDragLeaveEvent leave;
            QApplication::sendEvent(viewport, &leave);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        QApplication::processEvents();
        return true;
    }

    bool dragOnXServer(const QString& name, QPoint to) {
        QWidget* viewport = tree()->viewport();
        const QPoint from = viewport->mapToGlobal(rectOf(name).center());
        const QPoint start = from + QPoint(0, QApplication::startDragDistance() + 4);
        const QPoint end = viewport->mapToGlobal(to);
        auto at = [](QPoint p) { return QString("xdotool mousemove %1 %2").arg(p.x()).arg(p.y()); };
        const QString script = QStringList{at(from), "xdotool mousedown 1", at(from + QPoint(0, 2)), at(start),
                                           at(end - QPoint(0, 1)), at(end), "xdotool mouseup 1"}
                                   .join(" && sleep 0.1 && ");
        QProcess xdotool;
        xdotool.start("/bin/sh", {"-c", script});
        EXPECT_TRUE(xdotool.waitForStarted());
        // The drag's own loop runs inside these turns of the event loop.
        EXPECT_TRUE(waitFor([&] { return xdotool.state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
        EXPECT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
        QTest::qWait(200);
        return true;
    }
};

TEST_F(ContentsDragTest, ALayerDraggedAboveOrBelowAnotherIsDrawnThereAndTheDocumentKeepsTheOrder) {
    ASSERT_THAT(layerNames(), ElementsAre("Gages", "Rivers", "Basin"));
    ASSERT_FALSE(window->isWindowModified());
    auto* canvas = window->canvas();
    // A gage inside the basin: drawn over the basin's area until the basin goes on top.
    auto gages = window->session().layers().front().featureLayer()->featureClass();
    const auto gage = desktop::shapeFromWkb(0, gages->search()->nextRow()->shapeWkb()).points.at(0);
    const QPoint gagePixel = canvas->toScreen(gage).toPoint();
    const QRgb gageColour = canvas->grab().toImage().pixel(gagePixel);

    ASSERT_TRUE(drag("Basin", upperHalf("Gages")));
    EXPECT_THAT(layerNames(), ElementsAre("Basin", "Gages", "Rivers"));
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_NE(canvas->grab().toImage().pixel(gagePixel), gageColour);
    // The tree shows the new order, and the dragged layer still has its check box.
    EXPECT_LT(rectOf("Basin").top(), rectOf("Gages").top());
    EXPECT_EQ(window->contents()->itemNamed("Basin")->checkState(0), Qt::Checked);

    ASSERT_TRUE(drag("Gages", lowerHalf("Rivers")));
    EXPECT_THAT(layerNames(), ElementsAre("Basin", "Rivers", "Gages"));

    const auto saved = dir.file("dragged.durvmap");
    ASSERT_TRUE(window->saveDocument(QString::fromStdString(saved)));
    window->newDocument();
    ASSERT_TRUE(window->openDocument(QString::fromStdString(saved)));
    EXPECT_THAT(layerNames(), ElementsAre("Basin", "Rivers", "Gages"));
}

TEST_F(ContentsDragTest, OnlyLayersAreDraggedAndOnlyAmongTheLayers) {
    // A standalone table below the layers: a CSV file without geometry.
    const auto csv = dir.file("flows.csv");
    std::ofstream(csv) << "site_no,flow\n01646500,1200\n";
    ASSERT_TRUE(window->addData(QString::fromStdString(csv), "flows"));
    ASSERT_NE(window->contents()->itemNamed("flows"), nullptr);
    const QString map = tree()->topLevelItem(0)->text(0);

    // Onto the map's own item, onto or beside the table: the order stays.
    for (const QPoint to : {tree()->visualItemRect(tree()->topLevelItem(0)).center(), upperHalf("flows"),
                            lowerHalf("flows")}) {
        drag("Gages", to);
        EXPECT_THAT(layerNames(), ElementsAre("Gages", "Rivers", "Basin")) << to.x() << "," << to.y();
    }
    // The table itself and the map's item do not move.
    drag("flows", upperHalf("Gages"));
    EXPECT_THAT(layerNames(), ElementsAre("Gages", "Rivers", "Basin"));
    EXPECT_EQ(window->session().standaloneTables().size(), 1u);
    // Dropped where it is, a layer stays, and the map is no different.
    drag("Rivers", lowerHalf("Gages"));
    EXPECT_THAT(layerNames(), ElementsAre("Gages", "Rivers", "Basin"));

    // The "Source" view groups by data source: nothing is dragged there.
    window->contents()->tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_NE(window->contents()->itemNamed("Basin"), nullptr);
    if (onXServer())
        drag("Basin", upperHalf("Gages"));
    else
        EXPECT_FALSE(dragOffscreen("Basin", upperHalf("Gages")));
    EXPECT_THAT(layerNames(), ElementsAre("Gages", "Rivers", "Basin"));
    EXPECT_EQ(tree()->topLevelItem(0)->text(0), map);
}

}  // namespace
}  // namespace durv::test
