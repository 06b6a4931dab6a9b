// The main window.
#include "desktop/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTreeWidget>

#include "desktop/attribute_window.h"
#include "desktop/contents_panel.h"
#include "desktop/hydrograph_data.h"
#include "desktop/hydrograph_window.h"
#include "desktop/main_menus.h"
#include "desktop/map_canvas.h"
#include "desktop/window_places.h"
#include "platform/gdal/gdal_messages.h"

namespace durv::desktop {

// Assembles the desktop's main window and routes signals between its parts. A DocumentController
// gives access to the map session; the canvas and the contents panel work on that session, and
// their requests come back here to be passed to the document or answered with a table, a
// hydrograph or the identify tab. Views the user chooses are written into the map at once and mark
// the document changed, while views set by the program are written when it is saved. Construction
// follows the dependencies: document, widgets, commands, then menus. The destructor takes down the
// widgets that use the session before the members go.
MainWindow::MainWindow(std::unique_ptr<ICommand> command, std::unique_ptr<Prompts> prompts)
    : prompts_(prompts ? std::move(prompts) : std::make_unique<QtPrompts>()) {
    setObjectName("mainWindow");
    document_ = std::make_unique<DocumentController>(*prompts_, this);
    // The canvas and the contents panel keep working on this session, so the document has to exist
    // before either is built.
    auto& session = document_->session();

    canvas_ = new MapCanvas(session, this);
    setCentralWidget(canvas_);
    contents_ = new ContentsPanel(session, this);
    auto* dock = new QDockWidget(tr("Table Of Contents"), this);
    dock->setObjectName("contentsDock");
    dock->setWidget(contents_);
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    resizeDocks({dock}, {280}, Qt::Horizontal);

    identify_ = new QTreeWidget(this);
    identify_->setObjectName("identifyPanel");
    identify_->setHeaderLabels({tr("Field"), tr("Value")});
    identifyDock_ = new QDockWidget(tr("Identify"), this);
    identifyDock_->setObjectName("identifyDock");
    identifyDock_->setWidget(identify_);
    // A tab beside the contents, so that showing it leaves the map its width and the
    // identified feature where it was clicked.
    addDockWidget(Qt::LeftDockWidgetArea, identifyDock_);
    tabifyDockWidget(dock, identifyDock_);
    // Hidden until showIdentified has something to report.
    identifyDock_->hide();

    position_ = new QLabel(this);
    system_ = new QLabel(this);
    system_->setObjectName("systemStatus");
    selectionCount_ = new QLabel(this);
    selectionCount_->setObjectName("selectionStatus");
    statusBar()->addPermanentWidget(selectionCount_);
    statusBar()->addPermanentWidget(position_);
    statusBar()->addPermanentWidget(system_);
    // The canvas loaded its layers in its own constructor, before the connection below existed, so
    // the system it found then has to be fetched by hand.
    system_->setText(canvas_->systemName());
    connect(canvas_, &MapCanvas::systemChanged, system_, &QLabel::setText);
    connect(canvas_, &MapCanvas::identified, this, &MainWindow::showIdentified);
    // The map document keeps the view: a change of it is a change to save, and the map's
    // extent follows it, for the commands that act on what is shown.
    connect(canvas_, &MapCanvas::viewChangedByUser, this, [this] {
        keepViewInMap();
        document_->markChanged();
    });
    connect(canvas_, &MapCanvas::pointerMoved, this, [this](QPointF p) {
        position_->setText(QString("%1, %2").arg(p.x(), 0, 'f', 4).arg(p.y(), 0, 'f', 4));
    });
    // Both signals lead to the count: a layer that leaves the map takes its selection with it
    // without the selection itself being edited.
    connect(&session, &MapSession::selectionChanged, this, &MainWindow::updateSelectionCount);
    connect(&session, &MapSession::contentsChanged, this, &MainWindow::updateSelectionCount);

    auto* doc = document_.get();
    connect(doc, &DocumentController::documentAboutToBeReplaced, this, &MainWindow::closeDocumentWindows);
    connect(doc, &DocumentController::documentReplaced, this, &MainWindow::showDocumentView);
    connect(doc, &DocumentController::titleChanged, this, &MainWindow::updateTitle);
    connect(doc, &DocumentController::modifiedChanged, this, &QWidget::setWindowModified);
    connect(doc, &DocumentController::statusMessage, statusBar(), &QStatusBar::showMessage);
    // The entry may be absent, or its QPointer null because the window has been destroyed already;
    // both cases are passed over.
    connect(doc, &DocumentController::tableRemoved, this, [this](const EntryKey& key) {
        if (auto it = tables_.find(key); it != tables_.end() && it->second) it->second->close();
    });
    // Covers the views that were not the user's doing, such as the full extent after a resize,
    // which viewChangedByUser does not report.
    connect(doc, &DocumentController::aboutToSave, this, &MainWindow::keepViewInMap);
    connect(contents_, &ContentsPanel::openTableRequested, this, [this](const EntryKey& key) { openTable(key); });
    connect(contents_, &ContentsPanel::hydrographRequested, this, [this](const EntryKey& key) { openHydrograph(key); });
    // Wrapped in byUser so that the zoom counts as the user's: viewChangedByUser then fires, and
    // the new view is kept in the map and marks it changed.
    connect(contents_, &ContentsPanel::zoomToLayerRequested, canvas_,
            [this](const EntryKey& key) { canvas_->byUser([&] { canvas_->zoomToLayer(key); }); });
    connect(contents_, &ContentsPanel::removeRequested, doc, [doc](const EntryKey& key) { doc->removeEntry(key); });
    connect(contents_, &ContentsPanel::moveRequested, doc, [doc](const EntryKey& key, int by) { doc->moveLayer(key, by); });
    connect(contents_, &ContentsPanel::propertiesRequested, this, [this](const EntryKey& key) {
        prompts_->inform(this, tr("Properties"), document_->propertiesText(key));
    });

    // One run at a time, on the map it started with: the document's actions wait for it.
    commands_ = std::make_unique<CommandActions>(*document_, *prompts_, this, [this] { return contents_->currentKey(); });
    // The check reads commands_ when it is called, not now, so it follows the state of the run.
    document_->setBusyCheck([this] { return commands_->busy(); });
    connect(commands_.get(), &CommandActions::statusMessage, statusBar(), &QStatusBar::showMessage);
    connect(commands_.get(), &CommandActions::clearStatus, statusBar(), &QStatusBar::clearMessage);
    // The first command goes in before MainMenus is built, because the menus put that command's
    // action on the commands' menu.
    commands_->add(std::move(command));

    menus_ = new MainMenus(*this);
    // The signals announce later changes only, so the title and the count get their first texts
    // here.
    updateTitle();
    updateSelectionCount();
    statusBar()->showMessage(tr("Ready"), 3000);
    placeWindow(*this, "main", {1100, 720}, nullptr);
    // What GDAL says that matters (a source it reads only in part, a failure) shows here.
    settings_.set(platform::gdal::setGdalMessageSink,
                  platform::gdal::GdalMessageSink([this](const std::string& text, bool failure) {
                      // The flag chooses the wording. The sink captures this window, so it must be
                      // taken out before the window is gone; settings_ does that when it is
                      // destroyed, as the last of the members.
                      const QString message = failure ? tr("GDAL failed: %1") : tr("Note from GDAL: %1");
                      statusBar()->showMessage(message.arg(QString::fromStdString(text)), 10000);
                  }));
}

// Runs before the members are destroyed, so the session and the document are still there for the
// widgets deleted here. A child deleted by hand leaves its parent's list, so QWidget's destructor
// does not delete it again.
MainWindow::~MainWindow() {
    // The windows that follow the session go first: as children they would otherwise
    // outlive it, and the members they refer to, until QWidget's destructor.
    for (auto& [key, window] : tables_) delete window.data();
    // Hydrographs are not recorded in a map as the tables are; they are found as direct children
    // of the window, which is the parent openHydrograph gives them.
    for (auto* hydrograph : findChildren<HydrographWindow*>(Qt::FindDirectChildrenOnly)) delete hydrograph;
    delete canvas_;
    delete contents_;
    delete menus_;
}

// CommandActions takes the command over and makes its action; the menus only place that action.
// The first command does not come this way, since the constructor adds it before menus_ exists.
QAction* MainWindow::addCommand(std::unique_ptr<ICommand> command) {
    QAction* action = commands_->add(std::move(command));
    menus_->addCommandAction(action);
    return action;
}

QMenu* MainWindow::recentMenu() const { return menus_->recentMenu(); }

// In the rectangle from visibleExtent, top() is the smaller map y and bottom() the larger, so the
// four values go out as xMin, yMin, xMax, yMax. showDocumentView reads them back in that order.
void MainWindow::keepViewInMap() {
    // A view of no size, before the window is laid out, leaves the one the map has.
    if (const QRectF shown = canvas_->visibleExtent(); shown.width() > 0 && shown.height() > 0)
        document_->application()->mapDocument()->map()->setExtent(
            platform::gdal::MapExtent{shown.left(), shown.top(), shown.right(), shown.bottom()});
}

// Runs while the old document is still in place, on documentAboutToBeReplaced. Pointers to windows
// already destroyed are null and skipped, and clearing the map keeps old keys from matching
// entries of the next document.
void MainWindow::closeDocumentWindows() {
    for (auto& [key, window] : tables_)
        if (window) window->close();
    tables_.clear();
}

// Neither branch goes through byUser, so showing a document does not mark it changed.
void MainWindow::showDocumentView() {
    // The view the document was saved with, else all of the map.
    if (const auto& e = document_->application()->mapDocument()->map()->extent())
        canvas_->showMapExtent(QRectF(QPointF(e->xMin, e->yMin), QPointF(e->xMax, e->yMax)));
    else
        canvas_->zoomToFullExtent();
}

// Rebuilds the panel with one top item for each feature whose row is found and one child for each
// attribute. Rows are found by reading the feature class from its start until the object id
// matches, so the cost grows with the table's length and the number of features.
void MainWindow::showIdentified(const std::vector<IdentifiedFeature>& features) {
    identify_->clear();
    for (const auto& found : features) {
        auto fl = found.layer.featureLayer();
        if (!fl) continue;
        // The try is inside the loop, so a layer that cannot be read costs its own attributes and
        // the remaining features are still listed.
        try {
            auto fc = fl->featureClass();
            const Fields fields = fc->fields();
            auto cursor = fc->search();
            while (auto row = cursor->nextRow()) {
                if (row->oid() != found.oid) continue;
                auto* item = new QTreeWidgetItem(identify_, {QString::fromStdString(found.layer.name()),
                                                             QString::number(found.oid)});
                for (int i = 0; i < fields.fieldCount(); ++i) {
                    // The field is skipped, but i still counts it: row values are addressed by the
                    // field's position in the full list.
                    if (fields.field(i).type == FieldType::Geometry) continue;
                    const Value v = row->value(i);
                    new QTreeWidgetItem(item, {QString::fromStdString(fields.field(i).name),
                                               isNull(v) ? QStringLiteral("<Null>") : QString::fromStdString(valueText(v))});
                }
                // An object id names one row, so the rest of the table need not be read.
                break;
            }
        } catch (const HostError&) {
        }
    }
    identify_->expandAll();
    identify_->resizeColumnToContents(0);
    // show() makes the dock visible again after the constructor hid it; raise() brings its tab in
    // front of the contents it shares the place with.
    identifyDock_->show();
    identifyDock_->raise();
    statusBar()->showMessage(features.empty() ? tr("No feature here.") : (features.size() == 1 ? tr("1 feature identified.") : tr("%1 features identified.").arg(features.size())),
                             3000);
}

// Keeps one window per entry: a second request for the same key raises the window that is there.
AttributeWindow* MainWindow::openTable(const EntryKey& key) {
    // A QPointer turns null when its window is destroyed, so a key can be present without a
    // window; such a key falls through and gets a new one.
    if (auto it = tables_.find(key); it != tables_.end() && it->second) {
        it->second->raise();
        it->second->activateWindow();
        return it->second;
    }
    auto entry = session().entry(key);
    if (!entry) return nullptr;
    try {
        auto* window = new AttributeWindow(session(), *entry, this);
        connect(window, &AttributeWindow::hydrographRequested, this, [this](const EntryKey& k) { openHydrograph(k); });
        // Recorded after the constructor has succeeded. If it throws, the map keeps no pointer for
        // the window and the next request tries again.
        tables_[key] = window;
        window->show();
        return window;
    } catch (const std::exception& e) {
        document_->fail(tr("The table %1 could not be opened").arg(QString::fromStdString(entry->name())), e);
        return nullptr;
    }
}

// Reads the series before creating the window, and makes a new window at each successful call,
// unlike openTable. A key without an entry or an entry without rows gives nullptr silently; an
// exception is reported through the document.
HydrographWindow* MainWindow::openHydrograph(const EntryKey& key) {
    auto entry = session().entry(key);
    if (!entry) return nullptr;
    try {
        auto table = entry->rows();
        if (!table) return nullptr;
        // Millions of rows take a moment to read and draw: the busy cursor says so meanwhile.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor on every way out. When a read throws, the guard runs during
        // unwinding, before the handler reports the failure, so the message does not appear under
        // a busy cursor.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        auto names = gageNames(*session().map());
        // A table that holds several series draws one at a time: the first its record names.
        auto choices = recordedSeriesOf(*table);
        // With no recorded series or just one there is nothing to choose between, so the whole
        // table is read without a series filter.
        if (choices.size() < 2) {
            auto* window = new HydrographWindow(QString::fromStdString(entry->name()), readHydrographs(*table),
                                                std::move(names), recordedKind(*table), this);
            window->show();
            return window;
        }
        // Uses choices.front() for both the data and the kind, and therefore has to come before
        // choices is moved away below.
        auto* window = new HydrographWindow(QString::fromStdString(entry->name()),
                                            readHydrographs(*table, choices.front().typeId), std::move(names),
                                            choices.front().kind, this);
        // Index 0 matches the series just drawn. The callback keeps its own copy of the table
        // pointer, so that another series can be read after this method has returned.
        window->setSeriesChoices(std::move(choices), 0,
                                 [table](std::int32_t typeId) { return readHydrographs(*table, typeId); });
        window->show();
        return window;
    } catch (const std::exception& e) {
        document_->fail(tr("The hydrograph of %1 could not be drawn").arg(QString::fromStdString(entry->name())), e);
        return nullptr;
    }
}

// Qt replaces [*] with the modified mark while windowModified is set and removes it otherwise;
// modifiedChanged drives that flag.
void MainWindow::updateTitle() { setWindowTitle(tr("%1[*] - DURV Desktop").arg(document_->documentName())); }

// An empty summary means that nothing is selected and is shown as 0.
void MainWindow::updateSelectionCount() {
    const QString summary = QString::fromStdString(session().selectionSummary());
    selectionCount_->setText(tr("Selected features: %1").arg(summary.isEmpty() ? tr("0") : summary));
}

// A running command is tested first, so the question about unsaved changes is not put during a
// run. Either refusal ignores the event, which keeps the window open.
void MainWindow::closeEvent(QCloseEvent* e) {
    // Closing under the run would pull the map away.
    if (commands_->busy() || !document_->mayPutDocumentAway()) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

}  // namespace durv::desktop
