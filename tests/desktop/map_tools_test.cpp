// The map as desktop GIS users work it, on the sample: a layer in another coordinate system
// (made with ogr2ogr) drawn in the map's, identify, the zoom and pan tools with previous and
// next extent, zoom to selection, select by attributes and invert, labels, and the contents'
// remove, move and properties; recent maps and About.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTreeView>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "desktop/about.h"
#include "desktop/contents_panel.h"
#include "desktop/map_canvas.h"
#include "desktop/feature_shapes.h"
#include "desktop/layer_style.h"
#include "desktop_fixture.h"

namespace durv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

// Every test here starts with the sample map open in a window of a fixed size, showing its full
// extent. The helpers look layers up by name at the time of the call, so they can be used again
// after a layer is moved, removed or added, or another document is opened.
class MapToolsTest : public DesktopTest {
protected:
    // The base SetUp runs first because the steps after it use the window. Pending events are
    // processed between the resize and the zoom so that the full extent is fitted to the canvas's
    // settled size.
    void SetUp() override {
        DesktopTest::SetUp();
        openSample();
        window->resize(1000, 700);
        QApplication::processEvents();
        window->canvas()->zoomToFullExtent();
    }
    // Returns a copy of the first entry with this name. A missing name marks the test as failed
    // but does not stop it: the caller goes on with a default-made entry.
    desktop::ContentsEntry layer(const std::string& name) {
        for (const auto& e : window->session().layers())
            if (e.name() == name) return e;
        ADD_FAILURE() << "no layer " << name;
        return {};
    }
    // Keeps the session's order, which the move and reopen tests compare exactly with ElementsAre.
    std::vector<std::string> layerNames() {
        std::vector<std::string> names;
        for (const auto& e : window->session().layers()) names.push_back(e.name());
        return names;
    }
    // Skips index rows of an unfiltered search and reads the next, so gageAt(3) is the fourth row
    // returned. There is no check for the end, so with the sample's 12 gages index must be 0 to
    // 11. The point is in the layer's own WGS 84 degrees, also the map's system, so tests can pass
    // it straight to toScreen().
    QPointF gageAt(int index) {
        auto fc = layer("Gages").featureLayer()->featureClass();
        auto cursor = fc->search();
        for (int i = 0; i < index; ++i) cursor->nextRow();
        return desktop::shapeFromWkb(0, cursor->nextRow()->shapeWkb()).points.at(0);
    }
};

TEST_F(MapToolsTest, ALayerInAnotherSystemIsDrawnInTheMapsAndIdentifyFindsItsFeatures) {
    // The rivers in Web Mercator, made by ogr2ogr, added below the sample's layers.
    const auto mercator = dir.file("rivers3857.gpkg");
    QProcess ogr2ogr;
    // -t_srs reprojects while copying and -nln names the output layer; the closing "Rivers" limits
    // the copy to that one layer of the source file.
    ogr2ogr.start("ogr2ogr", {"-t_srs", "EPSG:3857", "-nln", "Rivers3857", QString::fromStdString(mercator),
                              QString::fromStdString(samplePath("gages.gpkg").string()), "Rivers"});
    // Also false when ogr2ogr could not be started, so the test needs the program on the path. The
    // exit code says something only once the process has finished.
    ASSERT_TRUE(ogr2ogr.waitForFinished(60000));
    ASSERT_EQ(ogr2ogr.exitCode(), 0) << ogr2ogr.readAllStandardError().toStdString();
    ASSERT_TRUE(window->addData(QString::fromStdString(mercator), "Rivers3857"));

    auto* canvas = window->canvas();
    // Adding a layer in another system leaves the map's own system as it was.
    EXPECT_EQ(canvas->systemName(), "WGS 84 (EPSG:4326)");
    EXPECT_EQ(window->findChild<QLabel*>("systemStatus")->text(), "WGS 84 (EPSG:4326)");
    // Drawn in degrees, where the original rivers are.
    const QRectF original = canvas->layerBounds(layer("Rivers").key());
    const QRectF reprojected = canvas->layerBounds(layer("Rivers3857").key());
    // The bounds must be in degrees to agree this closely. Left in Web Mercator metres, a
    // longitude of -77 would be about -8,571,600. A tolerance of 1e-6 degrees is about 0.1 m on
    // the ground and leaves room for the rounding of projecting there and back.
    EXPECT_NEAR(reprojected.left(), original.left(), 1e-6);
    EXPECT_NEAR(reprojected.right(), original.right(), 1e-6);
    EXPECT_NEAR(reprojected.top(), original.top(), 1e-6);
    EXPECT_NEAR(reprojected.bottom(), original.bottom(), 1e-6);
    // The scale bar measures on the ground.
    EXPECT_THAT(canvas->scaleBarText().toStdString(), ::testing::EndsWith(" km"));

    // Identify at a river's first vertex finds the river in both layers.
    auto fc = layer("Rivers").featureLayer()->featureClass();
    const auto river = desktop::shapeFromWkb(0, fc->search()->nextRow()->shapeWkb());
    const QPointF vertex(river.lines.elementAt(0).x, river.lines.elementAt(0).y);
    window->findChild<QAction*>("identifyTool")->trigger();
    // toPoint() rounds to whole pixels, so the click can land up to half a pixel from the vertex
    // each way; identify has to accept features near the point.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->toScreen(vertex).toPoint());
    auto* panel = window->identifyPanel();
    QStringList found;
    for (int i = 0; i < panel->topLevelItemCount(); ++i) found << panel->topLevelItem(i)->text(0);
    EXPECT_TRUE(found.contains("Rivers")) << found.join(", ").toStdString();
    EXPECT_TRUE(found.contains("Rivers3857")) << found.join(", ").toStdString();
    EXPECT_TRUE(panel->isVisible());

    // At a gage: its attributes, field by field.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->toScreen(gageAt(0)).toPoint());
    // Stays null unless the click found a gage; should several items bear the name, the loop keeps
    // the last.
    QTreeWidgetItem* gage = nullptr;
    for (int i = 0; i < panel->topLevelItemCount(); ++i)
        if (panel->topLevelItem(i)->text(0) == "Gages") gage = panel->topLevelItem(i);
    ASSERT_NE(gage, nullptr);
    QStringList fields;
    for (int i = 0; i < gage->childCount(); ++i) fields << gage->child(i)->text(0) + "=" + gage->child(i)->text(1);
    // The leading zero must survive, so the identifier has to be shown as text and not as a
    // number.
    EXPECT_TRUE(fields.contains("GageID=01646500")) << fields.join(", ").toStdString();
    screenshot(*window, "map_identify_reprojected");
}

// Builds a history of three extents, start, zoomed and panned, then walks it back to the first and
// forward to the last.
TEST_F(MapToolsTest, TheZoomAndPanToolsGoIntoTheHistoryOfPreviousAndNextExtents) {
    auto* canvas = window->canvas();
    const QRectF start = canvas->visibleExtent();
    window->findChild<QAction*>("zoomInTool")->trigger();
    const QPoint middle = canvas->rect().center();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, middle);
    const QRectF zoomed = canvas->visibleExtent();
    // One click with the tool halves the width. The tolerance is relative, a millionth of the
    // starting width, so it holds at whatever scale the sample opens.
    EXPECT_NEAR(zoomed.width(), start.width() / 2, start.width() * 1e-6);

    window->findChild<QAction*>("panTool")->trigger();
    QTest::mousePress(canvas, Qt::LeftButton, {}, middle);
    // A drag's move event has no button of its own but lists the left one as held, which tells it
    // apart from hovering. It is built by hand to carry exactly that state, and sendEvent delivers
    // it before the release that follows.
    QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(100, 0)), canvas->mapToGlobal(QPointF(middle + QPoint(100, 0))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, middle + QPoint(100, 0));
    const QRectF panned = canvas->visibleExtent();
    // Dragging right pulls the map along with the pointer, so the extent's centre moves to a
    // smaller x while its width stays.
    EXPECT_LT(panned.center().x(), zoomed.center().x());
    EXPECT_NEAR(panned.width(), zoomed.width(), zoomed.width() * 1e-6);

    auto* previous = window->findChild<QAction*>("previousExtentAction");
    auto* next = window->findChild<QAction*>("nextExtentAction");
    ASSERT_TRUE(previous->isEnabled());
    previous->trigger();
    // QRectF's == forgives only rounding differences, so the history has to bring back the extent
    // itself and not a refitted one.
    EXPECT_EQ(canvas->visibleExtent(), zoomed);
    previous->trigger();
    EXPECT_EQ(canvas->visibleExtent(), start);
    EXPECT_TRUE(next->isEnabled());
    next->trigger();
    next->trigger();
    EXPECT_EQ(canvas->visibleExtent(), panned);
    // Back at the newest extent there is nothing further to go to.
    EXPECT_FALSE(next->isEnabled());

    // Zoom out doubles; zoom to selection shows the selected gage.
    window->findChild<QAction*>("zoomOutTool")->trigger();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, middle);
    EXPECT_NEAR(canvas->visibleExtent().width(), panned.width() * 2, panned.width() * 1e-6);
    window->findChild<QAction*>("selectTool")->trigger();
    canvas->selectAt(canvas->toScreen(gageAt(3)), false);
    window->findChild<QAction*>("zoomToSelectionAction")->trigger();
    // A single point has bounds without width or height, and contains() is false for such a
    // rectangle, so the zoom must leave some room round the gage. The next check limits that room
    // to a tenth of the starting width.
    EXPECT_TRUE(canvas->visibleExtent().contains(gageAt(3)));
    EXPECT_LT(canvas->visibleExtent().width(), start.width() / 10);
}

TEST_F(MapToolsTest, SelectByAttributesUsesTheFilterLanguageOfSelectAndInvertTakesTheRest) {
    auto gages = layer("Gages");
    ASSERT_TRUE(window->document().selectByAttributes("GageID LIKE '0164%'"));
    std::vector<std::int64_t> expected;
    {
        auto cursor = gages.featureLayer()->featureClass()->search();
        const int site = gages.featureLayer()->featureClass()->fields().findField("GageID");
        while (auto row = cursor->nextRow())
            if (valueText(row->value(site)).starts_with("0164")) expected.push_back(row->oid());
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_THAT(gages.selection()->ids(), UnorderedElementsAreArray(expected));
    EXPECT_EQ(window->findChild<QLabel*>("selectionStatus")->text(), QString("Selected features: Gages %1").arg(expected.size()));

    EXPECT_FALSE(window->document().selectByAttributes("NoSuchField = 1"));
    EXPECT_EQ(prompts->notices.size(), 1);
    EXPECT_THAT(gages.selection()->ids(), UnorderedElementsAreArray(expected));

    window->document().invertSelection();
    EXPECT_EQ(gages.selection()->count(), 12 - static_cast<std::int64_t>(expected.size()));
    for (auto oid : expected) EXPECT_THAT(gages.selection()->ids(), ::testing::Not(::testing::Contains(oid)));
}

TEST_F(MapToolsTest, LabelsDrawTheChosenFieldBesideEachGage) {
    auto* canvas = window->canvas();
    const QImage before = canvas->grab().toImage();
    auto* item = window->contents()->itemNamed("Gages");
    auto menu = window->contents()->contextMenu(item);
    // Found as a child of menu, so it can be used only while menu lives.
    QMenu* labels = menu->findChild<QMenu*>("labelMenu");
    ASSERT_NE(labels, nullptr);
    for (auto* a : labels->actions())
        if (a->text() == "Name") a->trigger();
    EXPECT_EQ(window->session().labelField(window->contents()->keyOf(item)), "Name");
    const QImage after = canvas->grab().toImage();
    // Right of a gage, where its name begins, the picture changed.
    const QPoint at = canvas->toScreen(gageAt(0)).toPoint() + QPoint(12, 0);
    // The area compared is 40 by 11 pixels, 440 in all, starting 12 pixels right of the gage.
    // Asking for more than 20 changed pixels proves that text was drawn without depending on the
    // font's exact shapes.
    int changed = 0;
    for (int dx = 0; dx < 40; ++dx)
        for (int dy = -6; dy <= 4; ++dy)
            if (before.pixel(at + QPoint(dx, dy)) != after.pixel(at + QPoint(dx, dy))) ++changed;
    EXPECT_GT(changed, 20);
    screenshot(*window, "map_labels");
}

TEST_F(MapToolsTest, ASavedMapOpensWithItsExtentItsHiddenLayersAndItsLabels) {
    auto* canvas = window->canvas();
    const QString samplePathText = QString::fromStdString(samplePath("potomac.durvmap").string());
    // The sample's document was written before maps kept their view: it shows all layers.
    for (const char* name : {"Gages", "Rivers", "Basin"})
        EXPECT_TRUE(canvas->visibleExtent().contains(canvas->layerBounds(layer(name).key()))) << name;

    // Zoomed in and panned, the rivers hidden by their check box, the gages labelled by name.
    canvas->zoomTo(QRectF(gageAt(0) - QPointF(0.2, 0.1), gageAt(0) + QPointF(0.2, 0.1)));
    // Scaling after zoomTo makes the current view differ from the rectangle last asked for, so the
    // file has to keep what is really shown.
    canvas->zoomBy(0.7);
    auto* rivers = window->contents()->itemNamed("Rivers");
    // Hiding goes through the tree item, as a user's click would, so the next check also proves
    // that the contents pass the change on to the session.
    rivers->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(window->session().isVisible(layer("Rivers").key()));
    EXPECT_TRUE(window->isWindowModified());
    window->session().setLabelField(layer("Gages").key(), "Name");
    const QRectF shown = canvas->visibleExtent();
    const auto saved = dir.file("kept.durvmap");
    ASSERT_TRUE(window->saveDocument(QString::fromStdString(saved)));
    EXPECT_FALSE(window->isWindowModified());

    // Clears the window first, so that the extent, visibility and labels checked below can come
    // only from the saved file.
    window->newDocument();
    ASSERT_TRUE(window->openDocument(QString::fromStdString(saved)));
    // Restoring the view, the hidden layer and the labels must not itself count as a change.
    EXPECT_FALSE(window->isWindowModified());
    const QRectF back = canvas->visibleExtent();
    const double tolerance = shown.width() * 1e-9;
    EXPECT_NEAR(back.left(), shown.left(), tolerance);
    EXPECT_NEAR(back.right(), shown.right(), tolerance);
    EXPECT_NEAR(back.top(), shown.top(), tolerance);
    EXPECT_NEAR(back.bottom(), shown.bottom(), tolerance);
    EXPECT_FALSE(window->session().isVisible(layer("Rivers").key()));
    EXPECT_EQ(window->contents()->itemNamed("Rivers")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(window->contents()->itemNamed("Gages")->checkState(0), Qt::Checked);
    EXPECT_EQ(window->session().labelField(layer("Gages").key()), "Name");
    EXPECT_EQ(window->session().labelField(layer("Rivers").key()), "");
    EXPECT_THAT(layerNames(), ElementsAre("Gages", "Rivers", "Basin"));
    // Another label field is a change to save.
    window->session().setLabelField(layer("Basin").key(), "Name");
    EXPECT_TRUE(window->isWindowModified());
    // Until the user navigates, a larger window still shows the saved view whole.
    window->resize(1300, 900);
    QApplication::processEvents();
    // The saved view is shrunk by the tolerance on each side, so that rounding at an edge does not
    // fail the check. A window of other proportions may show more around it, but the centre must
    // stay.
    EXPECT_TRUE(canvas->visibleExtent().contains(shown.adjusted(tolerance, tolerance, -tolerance, -tolerance)));
    EXPECT_NEAR(canvas->visibleExtent().center().x(), shown.center().x(), tolerance);
    EXPECT_NEAR(canvas->visibleExtent().center().y(), shown.center().y(), tolerance);

    // The old document opens as it always did.
    ASSERT_TRUE(window->openDocument(samplePathText));
    // Opened over a map with hidden rivers and labelled gages, the old document must take over
    // none of that state.
    for (const char* name : {"Gages", "Rivers", "Basin"}) {
        EXPECT_TRUE(window->session().isVisible(layer(name).key())) << name;
        EXPECT_EQ(window->session().labelField(layer(name).key()), "") << name;
        EXPECT_TRUE(canvas->visibleExtent().contains(canvas->layerBounds(layer(name).key()))) << name;
    }
}

TEST_F(MapToolsTest, TheContentsMoveRemoveAndDescribeLayers) {
    ASSERT_THAT(layerNames(), ElementsAre("Gages", "Rivers", "Basin"));
    ASSERT_TRUE(window->document().moveLayer(layer("Basin").key(), -1));
    EXPECT_THAT(layerNames(), ElementsAre("Gages", "Basin", "Rivers"));
    EXPECT_FALSE(window->document().moveLayer(layer("Gages").key(), -1));
    EXPECT_TRUE(window->isWindowModified());

    const QString properties = window->document().propertiesText(layer("Gages").key());
    EXPECT_THAT(properties.toStdString(), HasSubstr("Coordinate system: WGS 84 (EPSG:4326)"));
    EXPECT_THAT(properties.toStdString(), HasSubstr("Features: 12"));
    EXPECT_THAT(properties.toStdString(), HasSubstr("  GageID"));

    ASSERT_TRUE(window->document().removeEntry(layer("Rivers").key()));
    EXPECT_THAT(layerNames(), ElementsAre("Gages", "Basin"));
    EXPECT_EQ(window->contents()->itemNamed("Rivers"), nullptr);
}

// A layer keeps its symbol's colour when another layer moves above or below it, or goes; the
// map document keeps the colours, and a document saved without them draws as it always did.
TEST_F(MapToolsTest, ALayerKeepsItsColourThroughAReorderAndTheDocumentKeepsIt) {
    auto colours = [&] {
        std::map<std::string, QString> named;
        const auto layers = window->session().layers();
        const auto styles = desktop::layerStyles(layers);
        for (const auto& e : layers) named[e.name()] = styles.at(e.key()).color.name();
        return named;
    };
    const auto first = colours();
    // The sample's map has no colours saved: red gages, blue rivers, green basin, as always.
    EXPECT_EQ(first.at("Gages"), "#d62728");
    EXPECT_EQ(first.at("Rivers"), "#1f77b4");
    EXPECT_EQ(first.at("Basin"), "#2ca02c");

    // Another point layer on top takes the next point colour.
    ASSERT_TRUE(window->addData(QString::fromStdString(samplePath("gages.gpkg").string()), "Gages"));
    auto layers = window->session().layers();
    ASSERT_EQ(layers.size(), 4u);
    const auto added = layers.front().key();
    const QString addedColour = desktop::layerStyles(layers).at(added).color.name();
    EXPECT_NE(addedColour, "#d62728");
    const desktop::EntryKey gages = layers.at(1).key();
    auto colourOf = [&](const desktop::EntryKey& key) { return desktop::layerStyles(window->session().layers()).at(key).color.name(); };

    // Moved below the first gage layer, then to the bottom, then taken away: each keeps its colour.
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(window->document().moveLayer(added, 1));
        EXPECT_EQ(colourOf(gages), "#d62728") << step;
        EXPECT_EQ(colourOf(added), addedColour) << step;
    }
    QImage drawn = window->canvas()->grab().toImage();
    const auto gage = desktop::shapeFromWkb(0, layer("Gages").featureLayer()->featureClass()->search()->nextRow()->shapeWkb());
    EXPECT_EQ(QColor(drawn.pixel(window->canvas()->toScreen(gage.points.at(0)).toPoint())).name(), "#d62728");

    const auto saved = QString::fromStdString(dir.file("colours.durvmap"));
    ASSERT_TRUE(window->saveDocument(saved));
    window->newDocument();
    ASSERT_TRUE(window->openDocument(saved));
    layers = window->session().layers();
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(desktop::layerStyles(layers).at(layers.at(0).key()).color.name(), "#d62728");  // the first Gages
    EXPECT_EQ(desktop::layerStyles(layers).at(layers.at(3).key()).color.name(), addedColour);
    ASSERT_TRUE(window->document().removeEntry(layers.at(3).key()));
    EXPECT_EQ(colourOf(layers.at(0).key()), "#d62728");

    std::ifstream file(saved.toStdString());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_THAT(text, HasSubstr("\"style\""));
    EXPECT_THAT(text, HasSubstr("#d62728"));
}

// Showing the identify panel leaves the map its width: the feature clicked stays where it was.
TEST_F(MapToolsTest, TheIdentifyPanelLeavesTheMapItsWidth) {
    auto* canvas = window->canvas();
    // The window as the window manager left it, laid out.
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    const auto gage = desktop::shapeFromWkb(0, layer("Gages").featureLayer()->featureClass()->search()->nextRow()->shapeWkb());
    const QPointF at = canvas->toScreen(gage.points.at(0));
    const int width = canvas->width();
    window->findChild<QAction*>("identifyTool")->trigger();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at.toPoint());
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    ASSERT_TRUE(window->identifyPanel()->isVisible());
    EXPECT_GT(window->identifyPanel()->topLevelItemCount(), 0);
    EXPECT_EQ(canvas->width(), width);
    EXPECT_LE((canvas->toScreen(gage.points.at(0)) - at).manhattanLength(), 1.0);
}

// What the user asked to see (properties, about) comes with the information icon, a failure
// with the warning one.
TEST_F(MapToolsTest, InformationShowsTheInformationIconAndAFailureTheWarning) {
    desktop::QtPrompts qt;
    for (const bool failure : {false, true}) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        whenModal("", [&](QWidget& box) {
            icon = static_cast<QMessageBox&>(box).icon();
            static_cast<QMessageBox&>(box).accept();
        });
        if (failure)
            qt.tell(window.get(), "DURV Desktop", "The map could not be saved");
        else
            qt.inform(window.get(), "Properties", "Name: Gages");
        EXPECT_EQ(icon, failure ? QMessageBox::Warning : QMessageBox::Information);
    }
}

// The file dialogs open inside the screen with their size and date columns as wide as their
// contents.
TEST_F(MapToolsTest, TheFileDialogsShowTheirSizeAndDateColumnsWhole) {
    desktop::QtPrompts qt;
    bool checked = false;
    whenModal("fileDialog", [&](QWidget& dialog) {
        EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.geometry()));
        auto* files = dialog.findChild<QTreeView*>("treeView");
        ASSERT_NE(files, nullptr);
        auto* header = files->header();
        for (int column = 1; column < header->count(); ++column)
            EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::ResizeToContents) << column;
        checked = true;
        static_cast<QDialog&>(dialog).reject();
    });
    EXPECT_EQ(qt.openFile(window.get(), "Open Map Document", QString::fromStdString(samplePath("").string()), "*"), "");
    EXPECT_TRUE(checked);
}

// Two entries of one name from two sources show their sources in the Display view.
TEST_F(MapToolsTest, TwoEntriesOfOneNameShowTheirSources) {
    const auto copy = dir.path() / "other.gpkg";
    std::filesystem::copy_file(samplePath("gages.gpkg"), copy);
    ASSERT_TRUE(window->addData(QString::fromStdString(copy.string()), "Gages"));
    QStringList texts;
    for (QTreeWidgetItemIterator it(window->contents()->tree()); *it; ++it) texts << (*it)->text(0);
    EXPECT_TRUE(texts.contains("Gages  (points, other.gpkg)")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Gages  (points, gages.gpkg)")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Rivers  (lines)")) << texts.join(" | ").toStdString();
}

// A colour that is no colour is refused with a message that names the layer.
TEST_F(MapToolsTest, AStyleThatIsNoColourIsRefused) {
    for (const char* style : {R"("red")", R"({"color": "#12345"})", R"({"color": "#12345g"})", R"({"color": 7})"}) {
        const auto path = dir.file("bad_style.durvmap");
        std::ofstream(path) << R"({"durvMap": 1, "name": "Layers", "layers": [{"kind": "feature", "name": "Gages", "source": ")"
                            << samplePath("gages.gpkg").string() << R"(", "dataset": "Gages", "style": )" << style
                            << "}]}";
        prompts->notices.clear();
        EXPECT_FALSE(window->openDocument(QString::fromStdString(path))) << style;
        EXPECT_THAT(prompts->notices.join("\n").toStdString(), HasSubstr("the style of the layer Gages")) << style;
    }
}

TEST_F(MapToolsTest, AnEntrysKeyNamesItsOwnObjectAndNoLayerAddedLater) {
    const auto gages = layer("Gages"), rivers = layer("Rivers");
    // The same object through another of its interfaces has the same key; other entries not.
    EXPECT_EQ(gages.key(), desktop::EntryKey(gages.featureLayer()));
    EXPECT_NE(gages.key(), rivers.key());
    EXPECT_TRUE((gages.key() < rivers.key()) != (rivers.key() < gages.key()));
    EXPECT_FALSE(desktop::EntryKey());
    EXPECT_FALSE(window->contents()->keyOf(window->contents()->tree()->topLevelItem(0)));  // the map's own item

    // A removed layer's key names no entry, and the layer added again in its place is a new
    // one: shown and without the labels the removed one had.
    const desktop::EntryKey removed = rivers.key();
    window->session().setVisible(removed, false);
    window->session().setLabelField(removed, "Name");
    ASSERT_TRUE(window->document().removeEntry(removed));
    EXPECT_TRUE(removed);
    EXPECT_FALSE(window->session().entry(removed));
    ASSERT_TRUE(window->addData(QString::fromStdString(samplePath("gages.gpkg").string()), "Rivers"));
    const auto again = layer("Rivers").key();
    EXPECT_NE(again, removed);
    EXPECT_TRUE(window->session().isVisible(again));
    EXPECT_EQ(window->session().labelField(again), "");
    EXPECT_EQ(window->contents()->keyOf(window->contents()->itemNamed("Rivers")), again);
}

TEST_F(MapToolsTest, OpenedMapsAreRecentAndAboutNamesTheLibraries) {
    auto* recent = window->recentMenu();
    // Opening the sample in SetUp is what filled the menu. The check must stop the test when it is
    // empty, since front() needs an element.
    ASSERT_FALSE(recent->actions().isEmpty());
    EXPECT_THAT(recent->actions().front()->text().toStdString(), HasSubstr("potomac.durvmap"));
    const QString about = desktop::aboutText();
    // The space after each name means that something, such as a version, has to follow it in the
    // text.
    for (const char* library : {"Qt ", "GDAL ", "PROJ ", "SQLite "}) EXPECT_THAT(about.toStdString(), HasSubstr(library));
}

}  // namespace
}  // namespace durv::test
