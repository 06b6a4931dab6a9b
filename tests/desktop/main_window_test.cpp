// The main window on the sample map: the two contents views, selection by click and rubber
// band, the attribute table, the File menu's add, save and open, and the settings.
#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWheelEvent>

#include <cpl_error.h>
#include <set>

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "command/clsDURV.h"
#include "desktop/attribute_window.h"
#include "desktop/contents_panel.h"
#include "desktop/desktop_settings.h"
#include "desktop/layer_style.h"
#include "desktop/map_canvas.h"
#include "desktop/settings_dialog.h"
#include "desktop_fixture.h"
#include "platform/gdal/gdal_messages.h"
#include "platform/geopackage/geodatabase.h"
#include "retrieval/prefetch_setting.h"
#include "retrieval/retry_policy.h"
#include "retrieval/service_setting.h"
#include "services/services_scope.h"

namespace durv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// The object identifiers and map positions of the sample's gages, read from the layer.
struct Gage {
    // Identifies the row in the layer's selection: tests compare it with the ids that selected()
    // returns.
    std::int64_t oid;
    // In map coordinates (x is the longitude, so places west are negative). It must go through the
    // canvas's toScreen before it can serve as a pointer position.
    QPointF at;
    std::string name;
};

// Walks a search cursor over the layer's feature class and keeps the cursor's order, unsorted, so
// an index such as gages[2] means the third row read and nothing about name or place. The column
// of "Name" is looked up once, before the loop, because the position is the same for the whole
// feature class.
std::vector<Gage> gagesOf(IFeatureLayer& layer) {
    std::vector<Gage> gages;
    auto fc = layer.featureClass();
    const int name = fc->fields().findField("Name");
    auto cursor = fc->search();
    while (auto row = cursor->nextRow()) {
        // A gage is a point layer's row, so the first point of the decoded shape is its position.
        // A row needs at least one point for this to work.
        auto shape = desktop::shapeFromWkb(row->oid(), row->shapeWkb());
        gages.push_back({row->oid(), shape.points.at(0), valueText(row->value(name))});
    }
    return gages;
}

// Goes one level deep and reads column 0, in the order shown. The texts carry the suffix as
// displayed, such as "Gages  (points)", and an item without children gives an empty list.
QStringList childTexts(QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
    return texts;
}

// Opens the sample map in a window of fixed size, shows its full extent and then reads the gages,
// so that a test can turn a gage's map position into a pixel and compare the selection with known
// ids. The base set-up has to come first because it provides the window and the prompts. The gage
// entry is a copy held by the fixture, yet selected() sees what clicks on the canvas select, since
// the copy refers to the same selection as the map's own entry.
class MainWindowTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        openSample();
        // The size is set and its events are delivered before the zoom to full extent, because the
        // fit depends on the canvas's size. With the steps reversed, the gages' screen positions
        // would rest on a view made for another size.
        window->resize(1000, 700);
        QApplication::processEvents();
        window->canvas()->zoomToFullExtent();
        // Layers are listed from the top down, and the sample has its gages on top. The name check
        // on the next line stops the set-up if that order changes, before a test can use the wrong
        // layer.
        gageEntry = *window->session().entry(window->session().layers().at(0).key());
        ASSERT_EQ(gageEntry.name(), "Gages");
        gages = gagesOf(*gageEntry.featureLayer());
        // Tests index the list directly, up to gages[7], and expect twelve rows in the attribute
        // table. A fatal failure here keeps GoogleTest from running the test body.
        ASSERT_EQ(gages.size(), 12u);
    }
    // Reads the selection afresh at each call. The order of the ids is not part of what is tested,
    // so checks on more than one id compare without order.
    std::vector<std::int64_t> selected() const { return gageEntry.selection()->ids(); }

    desktop::ContentsEntry gageEntry;
    // Map positions stay valid when the view changes; tests convert them to pixels at the moment
    // of use.
    std::vector<Gage> gages;
};

// Follows the current view in both directions: picking a tab changes the document, and a change
// made on the document reaches the tabs and the tree once updateContents has been called.
TEST_F(MainWindowTest, ContentsFollowTheDocumentsViews) {
    auto* contents = window->contents();
    auto doc = window->session().document();
    ASSERT_EQ(contents->tabs()->count(), doc->contentsViewCount());
    EXPECT_EQ(contents->tabs()->tabText(0), "Display");
    EXPECT_EQ(contents->tabs()->tabText(1), "Source");
    EXPECT_EQ(contents->tabs()->currentIndex(), doc->currentContentsView());

    // Display: the layers as drawn, first on top, each with its check box.
    auto* root = contents->tree()->topLevelItem(0);
    EXPECT_THAT(childTexts(root), ElementsAre("Gages  (points)", "Rivers  (lines)", "Basin  (polygons)"));
    EXPECT_EQ(root->child(0)->checkState(0), Qt::Checked);

    // The user picks "Source": the document's view changes, layers are grouped by source.
    contents->tabs()->setCurrentIndex(1);
    EXPECT_EQ(doc->currentContentsView(), 1);
    // The top item is fetched again after the regrouping instead of reusing the earlier pointer,
    // as the tree below it has been built for another view. The three layers share one file, so
    // the map now has one child, and that child has three.
    root = contents->tree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), "gages.gpkg");
    EXPECT_EQ(childTexts(root->child(0)).size(), 3);

    // The host side turns it back (as a run's clean-up does) and updates the contents.
    doc->setCurrentContentsView(0);
    // The checks on the tab and the tree come after this call, so the test relies on the update
    // and not on the view's setter alone. Back in the first view, the three layers hang directly
    // below the map again.
    doc->updateContents();
    EXPECT_EQ(contents->tabs()->currentIndex(), 0);
    EXPECT_EQ(contents->tree()->topLevelItem(0)->childCount(), 3);
}

TEST_F(MainWindowTest, HidingALayerTakesItOutOfDrawingAndSelection) {
    auto* item = window->contents()->itemNamed("Gages");
    ASSERT_NE(item, nullptr);
    // Unchecking goes through the tree item as a user's click would, so the path from check box to
    // session is tested too. Visibility is kept under the layer's key, not its name.
    item->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(window->session().isVisible(gageEntry.key()));
    // The point is exactly that of a gage, so an empty selection can come only from the layer
    // being hidden: the click tests show that such a point selects the gage when the layer is
    // drawn.
    window->canvas()->selectAt(window->canvas()->toScreen(gages[0].at), false);
    EXPECT_THAT(selected(), IsEmpty());
}

TEST_F(MainWindowTest, AClickSelectsTheGageUnderThePointerAndShiftAdds) {
    auto* canvas = window->canvas();
    EXPECT_FALSE(window->isWindowModified());
    // toPoint rounds to whole pixels, so the click may be up to half a pixel from the gage in each
    // direction. The hit test has to allow for that.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->toScreen(gages[2].at).toPoint());
    EXPECT_THAT(selected(), ElementsAre(gages[2].oid));
    EXPECT_TRUE(window->isWindowModified());  // the map document keeps the selection

    // Without Shift a click replaces the selection; with it, the gage joins the one already
    // chosen, giving two ids.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, canvas->toScreen(gages[5].at).toPoint());
    EXPECT_THAT(selected(), UnorderedElementsAreArray({gages[2].oid, gages[5].oid}));

    // A click on empty paper clears the selection.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_THAT(selected(), IsEmpty());
}

TEST_F(MainWindowTest, ARubberBandSelectsTheGagesInsideIt) {
    auto* canvas = window->canvas();
    // The band around the gages east of 77.6 W.
    std::vector<std::int64_t> expected;
    // Only the longitude is compared. This matches the band because its other sides, 77.0 W and
    // the latitudes 38.85 and 39.8, take in the sample's gages east of 77.6 W. A gage added to the
    // sample outside those sides would be expected here but not selected.
    for (const auto& g : gages)
        if (g.at.x() > -77.6) expected.push_back(g.oid);
    // These two bounds keep the test meaningful: the band must catch several gages, and must leave
    // out at least one of the twelve, or a band that selects the whole layer would pass as well.
    ASSERT_GE(expected.size(), 3u);
    ASSERT_LT(expected.size(), gages.size());
    // Screen y runs downwards while latitude runs upwards, so the northern latitude 39.8 gives the
    // upper left corner and 38.85 the lower right one.
    const QPoint from = canvas->toScreen(QPointF(-77.6, 39.8)).toPoint();
    const QPoint to = canvas->toScreen(QPointF(-77.0, 38.85)).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    // A move event is not caused by a button, hence NoButton, but it lists the left button as
    // held, which is how a drag is told from a plain move. sendEvent delivers at once and does not
    // take ownership, so the same event on the stack can serve the second band too.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), canvas->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    EXPECT_THAT(selected(), UnorderedElementsAreArray(expected));
    // With no layer chosen in the contents, the band selects gages only: the rivers it
    // crosses and the basin under it stay unselected, and the status bar says so per layer.
    auto layers = window->session().layers();
    // Index 1 is the rivers and index 2 the basin, in the order in which the contents list them.
    EXPECT_EQ(layers[1].selection()->count(), 0);
    EXPECT_EQ(layers[2].selection()->count(), 0);
    // Found by its object name, so renaming the label in the window breaks this lookup. The
    // assertion guards the uses of the pointer below.
    auto* status = window->findChild<QLabel*>("selectionStatus");
    ASSERT_NE(status, nullptr);
    // Layers without selected features are left out of the text: here only the gages appear, and
    // further down the rivers are still missing once the basin has joined.
    EXPECT_EQ(status->text(), QString("Selected features: Gages %1").arg(expected.size()));
    screenshot(*window, "main_window_selection");

    // The layer chosen in the contents is the one the band selects in; the others keep theirs.
    window->contents()->tree()->setCurrentItem(window->contents()->itemNamed("Basin"));
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QApplication::sendEvent(canvas, &move);
    // Shift is held at the release alone. The basin has nothing selected before this, so one
    // feature is the right count whether the band adds or replaces; what matters is that the gages
    // keep their selection.
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::ShiftModifier, to);
    EXPECT_EQ(layers[2].selection()->count(), 1);
    EXPECT_EQ(layers[1].selection()->count(), 0);
    EXPECT_THAT(selected(), UnorderedElementsAreArray(expected));
    EXPECT_EQ(status->text(), QString("Selected features: Gages %1, Basin 1").arg(expected.size()));
    // Choosing the map itself goes back to the gage layers.
    window->contents()->tree()->setCurrentItem(window->contents()->tree()->topLevelItem(0));
    // A plain click replaces the gages' selection with one gage, while the basin keeps its one
    // feature. Replacing therefore applies to the layers being selected in, not to the whole map.
    canvas->selectAt(canvas->toScreen(gages[0].at), false);
    EXPECT_THAT(selected(), ElementsAre(gages[0].oid));
    EXPECT_EQ(layers[2].selection()->count(), 1);
}

// Checks the link between table and layer both ways: rows chosen in the table become the layer's
// selection, and a selection made on the canvas appears as a row of the table.
TEST_F(MainWindowTest, TheAttributeTableSortsAndItsRowsAreTheSelection) {
    auto* table = window->openTable(gageEntry.key());
    ASSERT_NE(table, nullptr);
    auto* view = table->view();
    // The table is looked at only after rowsRead has reported success, here and again after
    // sorting. Reading the model sooner could meet rows that have not been loaded or put in order
    // yet.
    ASSERT_TRUE(rowsRead(*table));
    ASSERT_EQ(view->model()->rowCount(), 12);

    // Sort by name: the shown order is the names' order.
    int nameColumn = -1;
    // The column is found by its header, so the test does not depend on the order of the fields.
    // Without such a header nameColumn stays -1, and the assertion after the loop stops the test
    // before it is used as an index.
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (view->model()->headerData(c, Qt::Horizontal).toString() == "Name") nameColumn = c;
    ASSERT_GE(nameColumn, 0);
    view->sortByColumn(nameColumn, Qt::AscendingOrder);
    ASSERT_TRUE(rowsRead(*table));
    std::vector<std::string> names;
    for (const auto& g : gages) names.push_back(g.name);
    // This orders the names by their bytes. The table's own order is compared at its two ends,
    // rows 0 and 11, so the test asks for agreement there and not on how the names between them
    // are placed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(view->model()->index(0, nameColumn).data().toString().toStdString(), names.front());
    EXPECT_EQ(view->model()->index(11, nameColumn).data().toString().toStdString(), names.back());

    // Rows selected in the table are the layer's selection.
    table->selectShownRows({0, 1});
    // Shown rows 0 and 1 hold the two first names after the sort. Going back from name to id finds
    // the gages without relying on the table's row numbers, which follow the sort and not the
    // order of gagesOf.
    std::vector<std::int64_t> expected;
    for (const auto& g : gages)
        if (g.name == names[0] || g.name == names[1]) expected.push_back(g.oid);
    EXPECT_THAT(selected(), UnorderedElementsAreArray(expected));

    // A selection made on the map shows in the table.
    window->canvas()->selectAt(window->canvas()->toScreen(gages[7].at), false);
    // The indexes belong to the view's model, so row() is the position as shown after the sort.
    // The name is read from that same model and row, where gages[7] may stand at a quite different
    // place than 7.
    const auto rows = view->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(view->model()->index(rows[0].row(), nameColumn).data().toString().toStdString(), gages[7].name);
    screenshot(*table, "attribute_table");
}

TEST_F(MainWindowTest, AddedDataIsSavedAndOpensAgain) {
    window->newDocument();
    EXPECT_TRUE(window->session().layers().empty());
    const QString gpkg = QString::fromStdString(samplePath("gages.gpkg").string());
    // The answers must be in place before the action is triggered, since trigger runs the command
    // at once: first the file is chosen, then the dataset within it. The file holds three layers,
    // so there is a choice to answer.
    prompts->files = {gpkg};
    prompts->items = {"Rivers"};
    auto* add = window->findChild<QAction*>("addDataAction");
    ASSERT_NE(add, nullptr);
    add->trigger();
    // The second layer is added by a direct call that names the dataset, so no prepared answer is
    // needed.
    ASSERT_TRUE(window->addData(gpkg, "Gages"));
    ASSERT_THAT(prompts->notices, IsEmpty());
    const auto saved = dir.file("added.durvmap");
    ASSERT_TRUE(window->saveDocument(QString::fromStdString(saved)));

    window->newDocument();
    ASSERT_TRUE(window->openDocument(QString::fromStdString(saved)));
    std::vector<std::string> names;
    for (const auto& e : window->session().layers()) names.push_back(e.name());
    // Rivers went in first and Gages second, yet Gages is on top. The saved file has to keep that
    // order as well as the layers themselves.
    EXPECT_THAT(names, ElementsAre("Gages", "Rivers"));
    EXPECT_TRUE(window->windowTitle().startsWith("added.durvmap"));
}

// Goes through the ways a close can end: Cancel on a changed map keeps the window open, Save
// writes and closes, and an unchanged map closes without being asked about. The count of questions
// tells the last two apart.
TEST_F(MainWindowTest, AChangedMapIsMarkedAndClosingAsksWhetherToSaveIt) {
    EXPECT_FALSE(window->isWindowModified());
    ASSERT_TRUE(window->addData(QString::fromStdString(samplePath("gages.gpkg").string()), "Rivers"));
    EXPECT_TRUE(window->isWindowModified());

    prompts->saveChanges = {desktop::SaveChanges::Cancel};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(prompts->saveQuestions, 1);

    // Save writes the map to its own file and lets the window close.
    prompts->saveChanges = {desktop::SaveChanges::Save};
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isWindowModified());
    // Closing hides the window but does not destroy it here, so the same object can be shown and
    // used again.
    window->show();
    ASSERT_TRUE(window->openDocument(QString::fromStdString(samplePath("potomac.durvmap").string())));
    // The sample's three layers plus the Rivers added above. Finding four shows that Save wrote to
    // the file the map was opened from.
    EXPECT_EQ(window->session().layers().size(), 4u);
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(window->close());  // unchanged: no question
    // One question for Cancel and one for Save; the third close adds none, so the total stays at
    // two.
    EXPECT_EQ(prompts->saveQuestions, 2);
}

TEST_F(MainWindowTest, ATableOfAPersonalGeodatabaseIsAddedAsAStandaloneTable) {
    // The geodatabase is created by name without an extension, and is opened below as flows.mdb in
    // the same folder.
    auto workspace = platform::geopackage::GeodatabaseFactory().create(dir.path().string(), "flows");
    Field id;
    id.name = "OBJECTID";
    id.type = FieldType::OID;
    Field value;
    value.name = "Flow";
    value.type = FieldType::Double;
    workspace->createTable("Gaged", Fields({id, value}));
    // Lets go of this handle on the geodatabase before the window opens the same file.
    workspace.reset();

    const QString mdb = QString::fromStdString(dir.file("flows.mdb"));
    prompts->files = {mdb};
    window->findChild<QAction*>("addDataAction")->trigger();  // the only table: no question
    ASSERT_THAT(prompts->notices, IsEmpty());
    auto tables = window->session().standaloneTables();
    // A table is kept apart from the layers: it appears among the standalone tables, and the count
    // of layers at the end of the test is still the sample's three.
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].name(), "Gaged");
    // The "Source" view groups it under its geodatabase, apart from the sample's layers.
    window->contents()->tabs()->setCurrentIndex(1);
    auto* root = window->contents()->tree()->topLevelItem(0);
    EXPECT_THAT(childTexts(root), ElementsAre("gages.gpkg", "flows.mdb"));
    EXPECT_THAT(childTexts(root->child(1)), ElementsAre("Gaged  (table)"));

    // Saved beside the geodatabase and opened again, the map still has the table.
    const auto saved = dir.file("with-table.durvmap");
    ASSERT_TRUE(window->saveDocument(QString::fromStdString(saved)));
    window->newDocument();
    ASSERT_TRUE(window->openDocument(QString::fromStdString(saved)));
    tables = window->session().standaloneTables();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].name(), "Gaged");
    // Field positions count from 0: OBJECTID is 0 and Flow is 1. Reaching the fields also shows
    // that the reopened entry really has its table, not just its name.
    EXPECT_EQ(tables[0].rows()->fields().findField("Flow"), 1);
    EXPECT_EQ(window->session().layers().size(), 3u);
}

TEST_F(MainWindowTest, AFileThatIsNoMapIsReportedAndTheMapStays) {
    const auto bad = dir.file("notes.durvmap");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened as a map.
    std::ofstream(bad) << "not a map";
    EXPECT_FALSE(window->openDocument(QString::fromStdString(bad)));
    ASSERT_EQ(prompts->notices.size(), 1);
    // The three layers of the sample are still there, so a failed opening must not clear the
    // current map first.
    EXPECT_EQ(window->session().layers().size(), 3u);
}

TEST_F(MainWindowTest, EachKindOfLayerHasItsOwnColoursAndAddedLayersLeaveTheOthersAsTheyWere) {
    // Collects the colours by layer name. Two layers of the same name would overwrite one another
    // in this map, which is why the second half of the test, with two layers called Gages, looks
    // colours up by key instead.
    auto colours = [&] {
        std::map<std::string, QColor> byName;
        const auto layers = window->session().layers();
        const auto styles = desktop::layerStyles(layers);
        for (const auto& e : layers) byName[e.name()] = styles.at(e.key()).color;
        return byName;
    };
    const auto before = colours();
    EXPECT_NE(before.at("Gages"), before.at("Rivers"));
    EXPECT_NE(before.at("Rivers"), before.at("Basin"));

    // A second gage layer on top takes another point colour; the first keeps its own.
    ASSERT_TRUE(window->addData(QString::fromStdString(samplePath("gages.gpkg").string()), "Gages"));
    const auto layers = window->session().layers();
    ASSERT_EQ(layers.size(), 4u);
    const auto styles = desktop::layerStyles(layers);
    // The new layer is at index 0 and has pushed the others down by one, so the earlier Gages,
    // Rivers and Basin are now at 1, 2 and 3. Each is compared with its colour from before the
    // addition.
    EXPECT_NE(styles.at(layers[0].key()).color, before.at("Gages"));
    EXPECT_EQ(styles.at(layers[1].key()).color, before.at("Gages"));
    EXPECT_EQ(styles.at(layers[2].key()).color, before.at("Rivers"));
    EXPECT_EQ(styles.at(layers[3].key()).color, before.at("Basin"));
}

TEST_F(MainWindowTest, ALayerOrTableWhoseSourceIsMissingIsMarkedAndZoomingToItKeepsTheView) {
    const auto path = dir.file("moved.durvmap");
    // The raw text is broken in the middle to insert the full path of the sample. The quotation
    // mark just before the first part ends opens the JSON string, and the one that starts the next
    // part closes it. Rivers is the one entry whose source exists; the other layer and the table
    // point at files that do not.
    std::ofstream(path) << R"({"durvMap": 1, "name": "Moved", "layers": [
        {"kind": "feature", "name": "Gages", "source": "gone.gpkg", "dataset": "Gages"},
        {"kind": "feature", "name": "Rivers", "source": ")"
                        << samplePath("gages.gpkg").string() << R"(", "dataset": "Rivers"}],
        "tables": [{"name": "TS", "source": "gone/Flows.mdb", "dataset": "TS"}]})";
    ASSERT_TRUE(window->openDocument(QString::fromStdString(path))) << prompts->notices.join("\n").toStdString();
    // The item is looked up by the layer's plain name although the text it shows has
    // "(unavailable)" added, so the lookup does not go by the displayed text.
    auto* item = window->contents()->itemNamed("Gages");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(0), "Gages  (unavailable)");
    EXPECT_TRUE(item->toolTip(0).contains("gone.gpkg"));
    // So is a standalone table whose geodatabase went missing.
    auto* table = window->contents()->itemNamed("TS");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(0), "TS  (unavailable)");
    EXPECT_TRUE(table->toolTip(0).contains("Flows.mdb"));

    // A small extent away from the full view, so that a zoom carried out by mistake would be
    // noticed. The extent to compare with is read back from the canvas, because fitting the
    // rectangle to the canvas's shape may widen it.
    window->canvas()->zoomTo(QRectF(-77.6, 39.0, 0.1, 0.1));
    const QRectF before = window->canvas()->visibleExtent();
    auto menu = window->contents()->contextMenu(item);
    ASSERT_NE(menu, nullptr);
    // The entry is found by its text, and if none matches nothing is triggered. The same search is
    // used for Rivers below, where the view has to change, so a renamed entry would show up there.
    for (auto* a : menu->actions())
        if (a->text() == "Zoom to Layer") a->trigger();
    EXPECT_EQ(window->canvas()->visibleExtent(), before);
    EXPECT_THAT(prompts->notices, IsEmpty());

    // The layer that is there still zooms.
    menu = window->contents()->contextMenu(window->contents()->itemNamed("Rivers"));
    for (auto* a : menu->actions())
        if (a->text() == "Zoom to Layer") a->trigger();
    EXPECT_NE(window->canvas()->visibleExtent(), before);
}

// The map document keeps the view: each way the user changes it marks the map changed, Quit
// asks, and the map saved after it opens with that view.
TEST_F(MainWindowTest, AViewChangeMarksTheMapChangedAndIsKeptAfterSaveAndReopen) {
    const auto saved = QString::fromStdString(dir.file("view.durvmap"));
    auto* canvas = window->canvas();
    // Taken once, at the size the fixture gave the window, and shared by the gestures below.
    const QPoint middle = canvas->rect().center();
    // Sends one notch of a common mouse wheel: the angle is given in eighths of a degree, so 120
    // is 15 degrees. The event carries both the position within the canvas and the one on the
    // screen.
    auto wheel = [&] {
        QWheelEvent event(middle, canvas->mapToGlobal(QPointF(middle)), {}, {0, 120}, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &event);
    };
    // A drag of 40 pixels right and 25 down. The move is built by hand so that it lists the middle
    // button as held, and the release is at the same point, so that it adds no further shift.
    auto pan = [&] {
        QTest::mousePress(canvas, Qt::MiddleButton, {}, middle);
        QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(40, 25)), canvas->mapToGlobal(QPointF(middle + QPoint(40, 25))),
                         Qt::NoButton, Qt::MiddleButton, {});
        QApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::MiddleButton, {}, middle + QPoint(40, 25));
    };
    auto menu = [&](const char* name) { window->findChild<QAction*>(name)->trigger(); };
    // The order matters. Previous Extent needs an earlier view to return to, which the steps
    // before it leave behind, and Full Extent must come when the view is not already the full one,
    // or it would change nothing and the check would fail.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"wheel", wheel},
        {"middle-button pan", pan},
        {"zoom-in tool", [&] {
             // The zoom tool is set for this one click and the selecting tool put back, so the
             // later steps run with the tool they would normally have.
             canvas->setTool(desktop::MapTool::ZoomIn);
             QTest::mouseClick(canvas, Qt::LeftButton, {}, middle + QPoint(10, 10));
             canvas->setTool(desktop::MapTool::Select);
         }},
        {"Previous Extent", [&] { menu("previousExtentAction"); }},
        {"Full Extent", [&] { menu("fullExtentAction"); }},
    };
    for (const auto& [what, change] : changes) {
        // Saving clears the changed mark before each step. Without it, the first step would leave
        // the map marked, and the others would pass whether or not they marked it themselves.
        ASSERT_TRUE(window->saveDocument(saved));
        ASSERT_FALSE(window->isWindowModified());
        const QRectF before = canvas->visibleExtent();
        change();
        EXPECT_NE(canvas->visibleExtent(), before) << what;
        EXPECT_TRUE(window->isWindowModified()) << what;
    }
    // A size of the window is no change of the map.
    ASSERT_TRUE(window->saveDocument(saved));
    // Resizing alters the extent that is visible, so a canvas that reported this like a user's
    // zoom would mark the map as changed. The events are processed first, so that the new size has
    // reached the canvas before the check.
    window->resize(900, 650);
    QApplication::processEvents();
    EXPECT_FALSE(window->isWindowModified());

    // Quit asks; the view saved is the one the map opens with.
    wheel();
    wheel();
    pan();
    // The view to find again, after two notches of the wheel and a pan, so that both its scale and
    // its centre have moved from where they were.
    const QRectF shown = canvas->visibleExtent();
    prompts->saveChanges = {desktop::SaveChanges::Cancel};
    // The cancelled close shows that the view change alone is enough to raise the question. The
    // map is then saved by a direct call, leaving the count of questions at one.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(prompts->saveQuestions, 1);
    ASSERT_TRUE(window->saveDocument(saved));
    window->newDocument();
    ASSERT_TRUE(window->openDocument(saved));
    QApplication::processEvents();
    const QRectF reopened = canvas->visibleExtent();
    // The tolerance is a millionth of the view's own size: for a view 2 degrees wide, the centre
    // may differ by 0.000002 degrees. Extents that have been saved, read and fitted again need not
    // be equal to the last bit, and a fixed tolerance would be too loose or too strict at other
    // scales.
    EXPECT_NEAR(reopened.center().x(), shown.center().x(), shown.width() * 1e-6);
    EXPECT_NEAR(reopened.center().y(), shown.center().y(), shown.height() * 1e-6);
    EXPECT_NEAR(reopened.width(), shown.width(), shown.width() * 1e-6);
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(MainWindowTest, SettingsKeepAValidServiceAddressAndRefuseOthers) {
    desktop::SettingsDialog dialog(window.get());
    dialog.addressEdit()->setText("ftp://127.0.0.1:21");
    dialog.accept();
    // The dialog has not been shown at this point, so visibility alone cannot tell that it was
    // refused. A result other than Accepted is enough; a dialog that has not finished reports 0,
    // which equals Rejected.
    EXPECT_TRUE(dialog.isVisible() || dialog.result() != QDialog::Accepted);
    EXPECT_FALSE(dialog.problemLabel()->text().isEmpty());
    // The dialog grows when its layout next runs, as the event loop would have it do.
    QCoreApplication::processEvents();
    dialog.layout()->activate();
    screenshot(dialog, "settings_refused");
    // The reason is shown whole: the dialog grew to hold it.
    auto* problem = dialog.problemLabel();
    EXPECT_TRUE(problem->isVisible());
    // heightForWidth gives the height the wrapped text needs at the label's present width, so a
    // smaller label would cut off lines. The next check makes sure the label also lies within the
    // dialog.
    EXPECT_GE(problem->height(), problem->heightForWidth(problem->width()));
    EXPECT_TRUE(dialog.rect().contains(problem->geometry())) << problem->geometry().bottom() << " in " << dialog.height();
    // Each field's label carries a mnemonic of its own (shown underlined, not as an ampersand).
    std::set<QChar> mnemonics;
    // Looks at labels with an ampersand that has a character after it; the bound on amp keeps
    // at(amp + 1) inside the text. A label's mnemonic moves the focus to its buddy, so it needs
    // one. Letters are compared in lower case, so "&A" and "&a" would clash, and insert reports
    // the clash by returning false in second.
    for (auto* label : dialog.findChildren<QLabel*>())
        if (const auto amp = label->text().indexOf('&'); amp >= 0 && amp + 1 < label->text().size()) {
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
            EXPECT_TRUE(mnemonics.insert(label->text().at(amp + 1).toLower()).second) << label->text().toStdString();
        }
    // Every field says what it does.
    for (auto* w : {static_cast<QWidget*>(dialog.addressEdit()), static_cast<QWidget*>(dialog.interfaceList()),
                    static_cast<QWidget*>(dialog.apiKeyEdit()), static_cast<QWidget*>(dialog.timeLimitBox()),
                    static_cast<QWidget*>(dialog.retriesBox()), static_cast<QWidget*>(dialog.prefetchBox()),
                    static_cast<QWidget*>(dialog.proxyEdit())})
        EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();

    dialog.addressEdit()->setText("HTTP://127.0.0.1:8089/");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(serviceBaseAddress(), "http://127.0.0.1:8089");
    EXPECT_EQ(QSettings("DURV", "durv-desktop").value("service/baseAddress").toString(), "http://127.0.0.1:8089");

    // The next session starts with the saved address unless the command line gives one.
    setServiceBaseAddress("");
    // An empty argument stands for no address on the command line. The address in use was emptied
    // just before, so the value found afterwards can only come from the saved settings.
    desktop::applyServiceAddress("");
    EXPECT_EQ(serviceBaseAddress(), "http://127.0.0.1:8089");
    desktop::applyServiceAddress("http://127.0.0.1:9000");
    EXPECT_EQ(serviceBaseAddress(), "http://127.0.0.1:9000");
    // A space stands where the colon should be. The bad address is refused with an exception
    // instead of being passed over in favour of the saved one.
    EXPECT_THROW(desktop::applyServiceAddress("127.0.0.1 9000"), HostError);
    desktop::DesktopSettings::setServiceAddress("");
    EXPECT_EQ(serviceBaseAddress(), "");
}

// The features interface's address is its API root, which may have a path; the rdb
// interface's is a base address without one.
TEST_F(MainWindowTest, SettingsTakeAnApiRootWithAPathForTheFeaturesInterfaceOnly) {
    desktop::SettingsDialog dialog(window.get());
    // The entry is chosen by the data it carries, "rdb", not by its visible label or position, so
    // those may change without affecting the test.
    dialog.interfaceList()->setCurrentIndex(dialog.interfaceList()->findData("rdb"));
    dialog.addressEdit()->setText("http://127.0.0.1:8089/ogcapi/v0");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible() || dialog.result() != QDialog::Accepted);
    EXPECT_TRUE(dialog.problemLabel()->text().contains("path")) << dialog.problemLabel()->text().toStdString();

    desktop::SettingsDialog features(window.get());
    features.interfaceList()->setCurrentIndex(features.interfaceList()->findData("features"));
    // The closing slash is dropped but the path /ogcapi/v0 and the capital letter in the host are
    // kept, as the comparison below shows.
    features.addressEdit()->setText("https://Example.org/ogcapi/v0/");
    features.accept();
    EXPECT_EQ(features.result(), QDialog::Accepted);
    EXPECT_EQ(serviceBaseAddress(), "https://Example.org/ogcapi/v0");
    setServiceBaseAddress("");
    desktop::applyServiceAddress("");
    EXPECT_EQ(serviceBaseAddress(), "https://Example.org/ogcapi/v0");
    desktop::DesktopSettings::setServiceAddress("");
    // The interface is set back both in the saved settings and in the running program. Both
    // outlast this test, and the next one would otherwise start with the features interface.
    desktop::DesktopSettings::setServiceInterface("rdb");
    setServiceInterface(ServiceInterface::Rdb);
}

TEST_F(MainWindowTest, TheTimeLimitForAPageIsNoneUntilOneIsSavedAndItIsKept) {
    desktop::SettingsDialog dialog(window.get());
    EXPECT_EQ(dialog.timeLimitBox()->value(), 0);
    // The box shows a word for the value 0, so a user does not read it as a limit of no seconds.
    EXPECT_EQ(dialog.timeLimitBox()->text(), "None");
    // An address the dialog accepts is filled in, so that the outcome depends on the time limit
    // and not on the address.
    dialog.addressEdit()->setText("http://127.0.0.1:8089");
    dialog.timeLimitBox()->setValue(45);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(desktop::DesktopSettings::pageTimeLimitSeconds(), 45);
    // A second dialog is made because the first would show 45 in any case; a new one has to take
    // it from the saved settings.
    desktop::SettingsDialog again(window.get());
    EXPECT_EQ(again.timeLimitBox()->value(), 45);
    desktop::DesktopSettings::setPageTimeLimitSeconds(0);
    EXPECT_EQ(desktop::DesktopSettings::pageTimeLimitSeconds(), 0);
}

TEST_F(MainWindowTest, SettingsKeepTheInterfaceAndTheApiKeyInAnOwnerOnlyFile) {
    desktop::SettingsDialog dialog(window.get());
    EXPECT_EQ(dialog.apiKeyEdit()->echoMode(), QLineEdit::Password);
    dialog.addressEdit()->setText("http://127.0.0.1:8089");
    // A key with a space in it is refused. The checks below also require that the message does not
    // repeat the key, as it would then be readable on the screen although the box hides it, and
    // that nothing was saved.
    dialog.apiKeyEdit()->setText("two words");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.problemLabel()->text().isEmpty());
    EXPECT_FALSE(dialog.problemLabel()->text().contains("two words"));
    EXPECT_FALSE(QSettings("DURV", "durv-desktop").contains("service/apiKey"));

    dialog.apiKeyEdit()->setText("s3cret-KEY");
    dialog.interfaceList()->setCurrentIndex(dialog.interfaceList()->findData("features"));
    screenshot(dialog, "settings_features_key");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(serviceInterface(), ServiceInterface::Features);
    EXPECT_EQ(serviceApiKey(), "s3cret-KEY");
    QSettings saved("DURV", "durv-desktop");
    EXPECT_EQ(saved.value("service/interface").toString(), "features");
    const auto perms = std::filesystem::status(saved.fileName().toStdString()).permissions();
    // Masks the permissions with those of the group and of others. Mode 600 leaves nothing and
    // passes; mode 640 would leave the group's read bit and fail.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none);

    // The next session takes both; DURV_API_KEY takes precedence over the saved key.
    setServiceInterface(ServiceInterface::Rdb);
    // The values in use are reset first, so that the ones found after the next call must have been
    // read from the saved settings.
    setServiceApiKey("");
    desktop::applyServiceAddress("");
    EXPECT_EQ(serviceInterface(), ServiceInterface::Features);
    EXPECT_EQ(serviceApiKey(), "s3cret-KEY");
    ::setenv(kApiKeyEnvironmentVariable, "from-the-environment", 1);
    // The variable is read during this call, so it can be removed straight afterwards: the key
    // stays in use, and later tests do not see the variable.
    desktop::applyServiceAddress("");
    ::unsetenv(kApiKeyEnvironmentVariable);
    EXPECT_EQ(serviceApiKey(), "from-the-environment");

    desktop::SettingsDialog again(window.get());
    EXPECT_EQ(again.interfaceList()->currentData().toString(), "features");
    // An emptied box removes the saved entry altogether, as the check with contains shows, rather
    // than saving an empty key.
    again.apiKeyEdit()->clear();
    again.interfaceList()->setCurrentIndex(again.interfaceList()->findData("rdb"));
    again.accept();
    EXPECT_EQ(serviceApiKey(), "");
    EXPECT_EQ(serviceInterface(), ServiceInterface::Rdb);
    EXPECT_FALSE(QSettings("DURV", "durv-desktop").contains("service/apiKey"));
    desktop::DesktopSettings::setServiceAddress("");
}

TEST_F(MainWindowTest, ThePagesFetchedAheadAreEightUntilOtherwiseSavedAndTheRunsUseThem) {
    desktop::SettingsDialog dialog(window.get());
    EXPECT_EQ(dialog.prefetchBox()->value(), 8);
    EXPECT_EQ(dialog.prefetchBox()->maximum(), 8);
    dialog.addressEdit()->setText("http://127.0.0.1:8089");
    // 0 switches fetching ahead off. It is the edge worth testing, since a value of 0 could be
    // mistaken for "not set" and come back as the default of 8.
    dialog.prefetchBox()->setValue(0);
    dialog.accept();
    EXPECT_EQ(desktop::DesktopSettings::prefetchDepth(), 0);
    EXPECT_EQ(prefetchDepth(), 0u);  // the next run sends one request at a time
    desktop::SettingsDialog again(window.get());
    EXPECT_EQ(again.prefetchBox()->value(), 0);
    // The setter changes the value used by runs as well as the saved one, so this both tests that
    // link and puts the default back for later tests.
    desktop::DesktopSettings::setPrefetchDepth(8);
    EXPECT_EQ(prefetchDepth(), 8u);
    desktop::DesktopSettings::setServiceAddress("");
}

TEST_F(MainWindowTest, TheRetriesAreThreeUntilOtherwiseSavedAndTheRunsUseThem) {
    desktop::SettingsDialog dialog(window.get());
    EXPECT_EQ(dialog.retriesBox()->value(), 3);
    EXPECT_FALSE(dialog.retriesBox()->toolTip().isEmpty());
    dialog.addressEdit()->setText("http://127.0.0.1:8089");
    // 0 has to be kept as a choice of its own and not be taken for a missing value, which would
    // bring the default of 3 back.
    dialog.retriesBox()->setValue(0);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(desktop::DesktopSettings::retries(), 0);
    EXPECT_EQ(retrySettings().retries, 0);  // the next run asks once
    desktop::SettingsDialog again(window.get());
    EXPECT_EQ(again.retriesBox()->value(), 0);
    desktop::DesktopSettings::setRetries(3);
    EXPECT_EQ(retrySettings().retries, 3);
    // Saving the default leaves no entry behind: the key is absent, not stored as 3.
    EXPECT_FALSE(QSettings("DURV", "durv-desktop").contains("download/retries"));
    desktop::DesktopSettings::setServiceAddress("");
}

TEST_F(MainWindowTest, AWindowLeftMaximisedOpensMaximisedAndIsRestoredToItsNormalPlace) {
    const QRect area = window->screen()->availableGeometry();
    // A place well inside the screen, frame and all.
    const QSize normal(area.width() * 3 / 4, area.height() * 3 / 4);
    // Sets the place without the frame. On a screen with 800 by 600 available, the window is 600
    // by 450 with its corner 40 and 60 pixels in, so it ends at 640 and 510 and leaves room for
    // its frame.
    window->setGeometry(QRect(area.topLeft() + QPoint(40, 60), normal));
    QApplication::processEvents();
    window->showMaximized();
    // Under a window manager the change of state may arrive some time after the request, so the
    // test waits for it, up to five seconds, instead of checking at once.
    ASSERT_TRUE(waitFor([&] { return window->isMaximized(); }, std::chrono::seconds(5)));
    window->close();
    QApplication::processEvents();
    // The first window is gone before the next is made, so the state can reach the new one only
    // through what was saved.
    window.reset();

    auto answers = std::make_unique<AnsweredPrompts>();
    // The plain pointer is taken before ownership moves to the window. It is good for as long as
    // that window lives.
    prompts = answers.get();
    window = std::make_unique<desktop::MainWindow>(std::make_unique<clsDURV>(), std::move(answers));
    window->show();
    ASSERT_TRUE(waitFor([&] { return window->isMaximized(); }, std::chrono::seconds(5)));
    window->showNormal();
    // State and size are waited for together, since the window may leave the maximised state
    // before it has its normal size again.
    ASSERT_TRUE(waitFor([&] { return !window->isMaximized() && window->size() == normal; }, std::chrono::seconds(5)))
        << window->width() << "x" << window->height();

    // Left in its normal state it opens so next time.
    window->close();
    QApplication::processEvents();
    // The new window is constructed before the assignment destroys the old one. The state it opens
    // with must therefore have been saved by the close above, not by the old window's destruction.
    window = std::make_unique<desktop::MainWindow>(std::make_unique<clsDURV>(), std::make_unique<AnsweredPrompts>());
    // The prompts belonged to the window just destroyed, so the pointer is cleared rather than
    // left pointing at them.
    prompts = nullptr;
    window->show();
    QApplication::processEvents();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->size(), normal);
}

TEST_F(MainWindowTest, WhatGdalSaysShowsInTheStatusBarNotOnTheTerminal) {
    ::testing::internal::CaptureStderr();
    // CPLError calls the installed handler before it returns, so the text is already in the status
    // bar, or on the captured stream, by the next line.
    CPLError(CE_Warning, CPLE_AppDefined, "Value 'n/a' of field DrainArea parsed incompletely to real 0.");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Clears GDAL's record of the last error, so that later code asking for it does not find this
    // one.
    CPLErrorReset();
    EXPECT_EQ(printed, "");
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(),
              "Note from GDAL: Value 'n/a' of field DrainArea parsed incompletely to real 0.");
}

TEST_F(MainWindowTest, WhatGdalSaysGoesBackToTheSinkBeforeOnceTheWindowHasGone) {
    std::vector<std::string> before;
    // The fixture's own window goes first, as it has a sink of its own installed. The scope below
    // can then put its sink in place with no window in between.
    window.reset();
    {
        ServicesScope outer;
        // The sink writes to a list declared outside the block, which outlives the scope. The
        // window is made and destroyed within the scope, so the sinks are undone in the reverse of
        // the order in which they were set.
        outer.set(platform::gdal::setGdalMessageSink,
                  platform::gdal::GdalMessageSink([&](const std::string& text, bool) { before.push_back(text); }));
        window = std::make_unique<desktop::MainWindow>(std::make_unique<clsDURV>());
        CPLError(CE_Warning, CPLE_AppDefined, "while the window lives");
        EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), "Note from GDAL: while the window lives");
        window.reset();
        CPLError(CE_Warning, CPLE_AppDefined, "after the window");
        CPLErrorReset();
    }
    // The first message went to the window alone and the second to the sink restored after it.
    // Both appearing here would mean that the window passes messages on; none would mean that the
    // earlier sink was lost.
    EXPECT_THAT(before, ::testing::ElementsAre("after the window"));
}

TEST_F(MainWindowTest, SettingsKeepAProxyAndRefuseOneThatCannotBeUsed) {
    desktop::SettingsDialog dialog(window.get());
    dialog.addressEdit()->setText("http://127.0.0.1:8089");
    // The scheme is the fault here, as the rest is a well-formed address. The next case has no
    // scheme or host at all, and is refused with a different reason.
    dialog.proxyEdit()->setText("ftp://proxy.example:21");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_THAT(dialog.problemLabel()->text().toStdString(), ::testing::HasSubstr("The proxy cannot be used"));

    // A number typed into the proxy box is no address: refused with the reason, nothing saved.
    dialog.proxyEdit()->setText("2");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_THAT(dialog.problemLabel()->text().toStdString(), ::testing::HasSubstr("is not an address"));
    EXPECT_FALSE(QSettings("DURV", "durv-desktop").contains("network/proxy"));

    dialog.proxyEdit()->setText("http://proxy.example:3128");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QSettings("DURV", "durv-desktop").value("network/proxy").toString(), "http://proxy.example:3128");
    // A new dialog is made just for this line, so the text shown comes from the saved settings and
    // not from the box typed into above.
    EXPECT_EQ(desktop::SettingsDialog(window.get()).proxyEdit()->text(), "http://proxy.example:3128");
    desktop::DesktopSettings::setProxy("");
    desktop::DesktopSettings::setServiceAddress("");
    EXPECT_FALSE(QSettings("DURV", "durv-desktop").contains("network/proxy"));
}

// Tab walks the settings from top to bottom, as they are laid out, then to OK and Cancel.
TEST_F(MainWindowTest, SettingsTabOrderRunsFromTopToBottom) {
    desktop::SettingsDialog dialog(window.get());
    dialog.show();
    // focusWidget looks at the active window, so the dialog has to be made active before the focus
    // can be followed.
    QApplication::setActiveWindow(&dialog);
    dialog.addressEdit()->setFocus();
    std::vector<QWidget*> visited;
    // Nine stops are seven fields and two buttons. The focus is recorded before Tab is pressed, so
    // the ninth press leads back to the address box, which the last check of the test confirms.
    for (int i = 0; i < 9; ++i) {
        visited.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(visited.size(), 9u);
    const std::vector<QWidget*> expected = {dialog.addressEdit(), dialog.interfaceList(), dialog.apiKeyEdit(),
                                            dialog.timeLimitBox(), dialog.retriesBox(), dialog.prefetchBox(),
                                            dialog.proxyEdit()};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // A spin box's focus is on its line edit.
        QWidget* at = visited[i];
        EXPECT_TRUE(at == expected[i] || at->parentWidget() == expected[i]) << i << " " << at->objectName().toStdString();
    }
    EXPECT_TRUE(qobject_cast<QPushButton*>(visited[7]) && qobject_cast<QPushButton*>(visited[8]));
    EXPECT_EQ(QApplication::focusWidget(), dialog.addressEdit());
}

TEST_F(MainWindowTest, TheCodeSettingIsKeptBetweenSessions) {
    auto* codes = window->findChild<QAction*>("keepCodesAction");
    ASSERT_NE(codes, nullptr);
    EXPECT_TRUE(codes->isCheckable());
    EXPECT_FALSE(codes->isChecked());
    codes->trigger();
    EXPECT_TRUE(desktop::DesktopSettings::keepCodes());
    // A second window is made while the first still lives; it takes the setting from what was
    // saved when it is constructed.
    desktop::MainWindow next(std::make_unique<clsDURV>());
    EXPECT_TRUE(next.findChild<QAction*>("keepCodesAction")->isChecked());
    // Triggering the action again turns the setting off, which also puts it back for the other
    // tests.
    codes->trigger();
    EXPECT_FALSE(desktop::DesktopSettings::keepCodes());
}

TEST_F(MainWindowTest, WithoutADataServiceTheCommandSaysHowToSetOneBeforeItsDialogs) {
    setServiceBaseAddress("");
    // Should the run start after all, its first dialog is noted and closed, so nothing blocks.
    bool dialogShown = false;
    // A modal dialog would hold trigger() in its own event loop, and the lines after it would not
    // be reached. The timer keeps firing inside that loop, every 20 milliseconds, so it can note
    // the dialog and close it.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogShown = true;
            modal->close();
        }
    });
    watch.start(20);
    window->commandAction()->trigger();
    watch.stop();
    ASSERT_EQ(prompts->notices.size(), 1);
    EXPECT_TRUE(prompts->notices.front().startsWith("Data Service Not Set: "));
    EXPECT_TRUE(prompts->notices.front().contains("Settings"));
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(window->commandAction()->isEnabled());
}

// Every menu and every menu's entries have their own mnemonic letter, so that each opens or
// runs with Alt and one key.
TEST_F(MainWindowTest, EveryMenuAndEntryHasAMnemonicOfItsOwn) {
    // Goes through one list of actions and remembers which letter belongs to which text, so that a
    // clash can name both. Separators and actions without text are passed over, as they have
    // nothing to carry a letter.
    auto check = [](const QList<QAction*>& actions, const QString& where) {
        std::map<QChar, QString> taken;
        for (auto* a : actions) {
            if (a->isSeparator() || a->text().isEmpty()) continue;
            const QKeySequence mnemonic = QKeySequence::mnemonic(a->text());
            // The command's own caption is shown as it is; its menu is the command's only entry.
            if (mnemonic.isEmpty() && actions.size() == 1) continue;
            EXPECT_FALSE(mnemonic.isEmpty()) << where.toStdString() << ": " << a->text().toStdString();
            if (mnemonic.isEmpty()) continue;
            // For a text such as "&File" the key sequence reads "Alt+F", so its last character is
            // the letter. Upper case makes the comparison independent of how the letter was
            // written.
            const QChar key = mnemonic.toString().back().toUpper();
            EXPECT_FALSE(taken.count(key)) << where.toStdString() << ": " << a->text().toStdString() << " and "
                                           << taken[key].toStdString();
            taken[key] = a->text();
        }
    };
    check(window->menuBar()->actions(), "menu bar");
    // Each menu is checked on its own, since a letter has to be unique only among the entries open
    // together: File and another menu may both use S.
    for (auto* m : window->menuBar()->actions())
        if (m->menu()) check(m->menu()->actions(), m->text());
}

TEST_F(MainWindowTest, TheCommandShowsWithItsOwnTexts) {
    auto* action = window->commandAction();
    auto& command = window->command();
    EXPECT_EQ(action->text().toStdString(), command.Caption());
    EXPECT_EQ(action->toolTip().toStdString(), command.Tooltip());
    EXPECT_EQ(action->statusTip().toStdString(), command.Message());
    EXPECT_TRUE(action->isEnabled());
    auto* bar = window->findChild<QToolBar*>("commandToolbar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle().toStdString(), command.Category());
    EXPECT_TRUE(bar->actions().contains(action));
    QStringList menus;
    // text() returns a copy, so removing the ampersands here does not touch the menu's own
    // mnemonic. They have to go before the comparison, because the command's category is plain
    // text.
    for (auto* m : window->menuBar()->actions()) menus << m->text().remove('&');
    EXPECT_TRUE(menus.contains(QString::fromStdString(command.Category())));
    EXPECT_FALSE(action->shortcut().isEmpty());
    // Its status bar message shows while the pointer is over its button.
    action->showStatusText(bar->widgetForAction(action));
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), command.Message());
    screenshot(*window, "main_window");
}

}  // namespace
}  // namespace durv::test
