// The main window.
#include "desktop/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QScopeGuard>
#include <QLabel>
#include <QActionGroup>
#include <QMenuBar>
#include <QTreeWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

#include "command/clsDURV.h"
#include "desktop/attribute_window.h"
#include "desktop/contents_panel.h"
#include "desktop/desktop_settings.h"
#include "desktop/hydrograph_data.h"
#include "desktop/hydrograph_window.h"
#include "desktop/layer_systems.h"
#include "desktop/map_canvas.h"
#include "desktop/about.h"
#include "desktop/map_documents.h"
#include "desktop/settings_dialog.h"
#include "retrieval/service_setting.h"
#include "runstate/modGlobals.h"

namespace durv::desktop {

namespace {
// Runs the map window: it keeps one application object, puts map documents into it, and lets the
// canvas, contents panel and status bar follow through the session's signals. Changes to the map's
// contents are announced through the document, whose listener passes them on to the session.
// setDocument is where a document comes in, and markSaved ends each switch or save. runCommand
// sets running_ during a run; actions that would change or replace the map ask busy() first, and
// menu actions that drop the document then ask mayPutDocumentAway().
const char* const kDataFilter =
    "GIS data (*.gpkg *.shp *.geojson *.json *.gml *.kml *.sqlite *.csv *.mdb);;"
    "Personal geodatabases (*.mdb);;All files (*)";
}

// The order matters: setDocument fills the session before the canvas and contents panel are built
// on it, and so leaves out the view while canvas_ is null. buildMenus needs the canvas, whose
// extent history decides which actions are enabled. Without prompts passed in, the window asks
// through QtPrompts; a caller can supply its own.
MainWindow::MainWindow(std::unique_ptr<ICommand> command, std::unique_ptr<Prompts> prompts)
    : command_(std::move(command)), prompts_(prompts ? std::move(prompts) : std::make_unique<QtPrompts>()) {
    setObjectName("mainWindow");
    // One application object for the whole session, as the command keeps it from OnCreate
    // on; opening or starting a map document replaces its document.
    app_ = std::make_shared<platform::gdal::Application>();
    app_->setMainWindow(static_cast<QWidget*>(this));
    setDocument(newMapDocument());

    canvas_ = new MapCanvas(session_, this);
    setCentralWidget(canvas_);
    contents_ = new ContentsPanel(session_, this);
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
    addDockWidget(Qt::RightDockWidgetArea, identifyDock_);
    identifyDock_->hide();

    position_ = new QLabel(this);
    system_ = new QLabel(this);
    system_->setObjectName("systemStatus");
    selectionCount_ = new QLabel(this);
    selectionCount_->setObjectName("selectionStatus");
    statusBar()->addPermanentWidget(selectionCount_);
    statusBar()->addPermanentWidget(position_);
    statusBar()->addPermanentWidget(system_);
    system_->setText(canvas_->systemName());
    connect(canvas_, &MapCanvas::systemChanged, system_, &QLabel::setText);
    connect(canvas_, &MapCanvas::identified, this, &MainWindow::showIdentified);
    connect(canvas_, &MapCanvas::extentChanged, this, &MainWindow::updateNavigation);
    connect(canvas_, &MapCanvas::pointerMoved, this, [this](QPointF p) {
        position_->setText(QString("%1, %2").arg(p.x(), 0, 'f', 4).arg(p.y(), 0, 'f', 4));
    });
    connect(&session_, &MapSession::selectionChanged, this, &MainWindow::updateSelectionCount);
    // The map document keeps the selections, which layers are shown and their labels: a
    // change of any is a change to save.
    connect(&session_, &MapSession::selectionChanged, this, [this] { setWindowModified(true); });
    connect(&session_, &MapSession::visibilityChanged, this, [this] { setWindowModified(true); });
    connect(&session_, &MapSession::labelsChanged, this, [this] { setWindowModified(true); });
    connect(&session_, &MapSession::contentsChanged, this, &MainWindow::updateSelectionCount);
    connect(contents_, &ContentsPanel::openTableRequested, this, [this](const EntryKey& key) { openTable(key); });
    connect(contents_, &ContentsPanel::hydrographRequested, this, [this](const EntryKey& key) { openHydrograph(key); });
    connect(contents_, &ContentsPanel::zoomToLayerRequested, canvas_, &MapCanvas::zoomToLayer);
    connect(contents_, &ContentsPanel::removeRequested, this, [this](const EntryKey& key) { removeEntry(key); });
    connect(contents_, &ContentsPanel::moveRequested, this, [this](const EntryKey& key, int by) { moveLayer(key, by); });
    connect(contents_, &ContentsPanel::propertiesRequested, this, [this](const EntryKey& key) {
        prompts_->tell(this, tr("Properties"), propertiesText(key));
    });

    buildMenus();
    buildCommand();
    updateTitle();
    updateSelectionCount();
    statusBar()->showMessage(tr("Ready"), 3000);
    resize(1100, 720);
    // What GDAL says that matters (a source it reads only in part, a failure) shows here.
    previousGdalSink_ = platform::gdal::setGdalMessageSink([this](const std::string& text, bool failure) {
        const QString message = failure ? tr("GDAL failed: %1") : tr("Note from GDAL: %1");
        statusBar()->showMessage(message.arg(QString::fromStdString(text)), 10000);
    });
}

// Tears down in order: the GDAL sink, the windows that use the session, the canvas and panel, then
// the application's links back to this window. The listener and the main window pointer both lead
// here and must not be used once the members are gone.
MainWindow::~MainWindow() {
    platform::gdal::setGdalMessageSink(std::move(previousGdalSink_));
    // The windows that follow the session go first: as children they would otherwise
    // outlive it, and the members they refer to, until QWidget's destructor.
    for (auto& [key, window] : tables_) delete window.data();
    // Hydrograph windows are in no list of their own, so they are found as direct children.
    // tables_ may hold null pointers, which delete ignores.
    for (auto* hydrograph : findChildren<HydrographWindow*>(Qt::FindDirectChildrenOnly)) delete hydrograph;
    delete canvas_;
    delete contents_;
    // The run state would keep the application, its map and their open files until the
    // process's static objects go away, after the file registries they need.
    app_->mapDocument()->setContentsListener({});
    app_->setMainWindow(nullptr);
    if (pApp == app_) pApp.reset();
}

// The command's menu and Help come from buildCommand, called after this, so they stand to the
// right of these. The standard toolbar shares the menus' QAction objects, so enabling or disabling
// one changes both places.
void MainWindow::buildMenus() {
    auto* file = menuBar()->addMenu(tr("&File"));
    auto* newMap = file->addAction(style()->standardIcon(QStyle::SP_FileIcon), tr("&New"), QKeySequence::New, this, [this] {
        if (!busy() && mayPutDocumentAway()) newDocument();
    });
    auto* open = file->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), tr("&Open..."), QKeySequence::Open,
                                 this, &MainWindow::askOpen);
    recent_ = file->addMenu(tr("&Recent Maps"));
    recent_->setObjectName("recentMenu");
    updateRecent();
    auto* save = file->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), tr("&Save"), QKeySequence::Save,
                                 this, [this] { askSave(false); });
    file->addAction(tr("Save &As..."), QKeySequence::SaveAs, this, [this] { askSave(true); });
    file->addSeparator();
    auto* add = file->addAction(style()->standardIcon(QStyle::SP_FileDialogNewFolder), tr("Add &Data..."), this,
                                &MainWindow::askAddData);
    add->setObjectName("addDataAction");
    auto* addDatabase = file->addAction(tr("Add Data&base Table..."), this, &MainWindow::askAddDatabaseTable);
    addDatabase->setObjectName("addDatabaseTableAction");
    file->addSeparator();
    file->addAction(tr("E&xit"), QKeySequence::Quit, this, &QWidget::close);

    auto* view = menuBar()->addMenu(tr("&View"));
    auto* full = view->addAction(style()->standardIcon(QStyle::SP_DesktopIcon), tr("&Full Extent"), this,
                                 [this] { canvas_->zoomToFullExtent(); });
    view->addAction(tr("Zoom &In"), QKeySequence::ZoomIn, this, [this] { canvas_->zoomBy(0.5); });
    view->addAction(tr("Zoom &Out"), QKeySequence::ZoomOut, this, [this] { canvas_->zoomBy(2); });
    previousExtent_ = view->addAction(style()->standardIcon(QStyle::SP_ArrowBack), tr("&Previous Extent"),
                                      QKeySequence::Back, this, [this] { canvas_->previousExtent(); });
    previousExtent_->setObjectName("previousExtentAction");
    nextExtent_ = view->addAction(style()->standardIcon(QStyle::SP_ArrowForward), tr("&Next Extent"), QKeySequence::Forward,
                                  this, [this] { canvas_->nextExtent(); });
    nextExtent_->setObjectName("nextExtentAction");
    view->addAction(tr("Zoom to &Selection"), this, [this] {
        if (!canvas_->zoomToSelection()) statusBar()->showMessage(tr("No features are selected."), 3000);
    })->setObjectName("zoomToSelectionAction");

    auto* selection = menuBar()->addMenu(tr("S&election"));
    selection->addAction(tr("Select by &Attributes..."), this, [this] {
        const QString where = prompts_->askText(this, tr("Select by Attributes"),
                                                tr("Attribute filter (as durv run --select), e.g. GageID LIKE '016%':"), {});
        if (!where.isEmpty()) selectByAttributes(where);
    })->setObjectName("selectByAttributesAction");
    auto* clear = selection->addAction(style()->standardIcon(QStyle::SP_DialogResetButton), tr("&Clear Selected Features"),
                                       this, [this] { session_.clearSelections(); });
    selection->addAction(tr("&Invert Selection"), this, &MainWindow::invertSelection)->setObjectName("invertSelectionAction");
    auto* settings = menuBar()->addMenu(tr("Se&ttings"));
    settings->addAction(tr("&Data Service..."), this, &MainWindow::showSettings)->setObjectName("settingsAction");
    auto* codes = settings->addAction(tr("&Keep the Day's Code (TSCode) in New Tables"));
    codes->setObjectName("keepCodesAction");
    codes->setCheckable(true);
    // Set before toggled is connected, so that showing the stored choice doesn't write it back to
    // the settings. runCommand reads the setting at each run, so a change takes effect from the
    // next run on.
    codes->setChecked(DesktopSettings::keepCodes());
    codes->setStatusTip(tr("A new time series table gets the text field TSCode with each day's code (A approved, P "
                           "provisional ...), which update runs need to replace revised days"));
    connect(codes, &QAction::toggled, this, [](bool keep) { DesktopSettings::setKeepCodes(keep); });

    auto* tools = addToolBar(tr("Standard"));
    tools->setObjectName("standardToolbar");
    tools->addActions({newMap, open, save, add});
    tools->addSeparator();
    tools->addActions({full, previousExtent_, nextExtent_, clear});

    // The map's tools: one at a time.
    auto* mapTools = addToolBar(tr("Tools"));
    mapTools->setObjectName("toolsToolbar");
    auto* group = new QActionGroup(this);
    auto tool = [&](const QString& text, MapTool which, const char* name) {
        auto* a = mapTools->addAction(text, this, [this, which] { canvas_->setTool(which); });
        a->setCheckable(true);
        a->setObjectName(name);
        group->addAction(a);
        return a;
    };
    // setChecked doesn't emit triggered, so this marks the button without calling setTool; it has
    // to agree with the tool the canvas starts with.
    tool(tr("Select"), MapTool::Select, "selectTool")->setChecked(true);
    tool(tr("Zoom In"), MapTool::ZoomIn, "zoomInTool");
    tool(tr("Zoom Out"), MapTool::ZoomOut, "zoomOutTool");
    tool(tr("Pan"), MapTool::Pan, "panTool");
    tool(tr("Identify"), MapTool::Identify, "identifyTool");
    updateNavigation();
}

// Runs at the end of buildMenus and at each extentChanged, so the two actions are enabled just
// when the canvas has an extent to go to. It needs both actions and the canvas to exist.
void MainWindow::updateNavigation() {
    previousExtent_->setEnabled(canvas_->hasPreviousExtent());
    nextExtent_->setEnabled(canvas_->hasNextExtent());
}

// Makes the QAction through which a command is run, with its text and state read from the command
// after OnCreate. A clsDURV gets its observer before that. The action's slot keeps a reference to
// the command, so the command must live as long as the action can be triggered: command_ and
// moreCommands_ own them.
QAction* MainWindow::commandActionFor(ICommand& command) {
    if (auto* durv = dynamic_cast<clsDURV*>(&command)) durv->setObserver(&runWatch_);
    command.OnCreate(app_);
    auto* action = new QAction(QString::fromStdString(command.Caption()), this);
    action->setObjectName(QString::fromStdString(command.Name()));
    action->setToolTip(QString::fromStdString(command.Tooltip()));
    action->setStatusTip(QString::fromStdString(command.Message()));
    action->setEnabled(command.Enabled());
    action->setCheckable(command.Checked());
    connect(action, &QAction::triggered, this, [this, &command] { runCommand(command); });
    return action;
}

void MainWindow::buildCommand() {
    commandAction_ = commandActionFor(*command_);
    const QString category = QString::fromStdString(command_->Category());
    // The menu is the command's category with its first letter as mnemonic; the command's
    // own caption stays as it is, with a shortcut of its own.
    commandAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // A single & marks a mnemonic in Qt, so those within the category are doubled to show as
    // written: "Flow & Stage" becomes "&Flow && Stage".
    commandMenu_ = menuBar()->addMenu("&" + QString(category).replace("&", "&&"));
    commandMenu_->setObjectName("commandMenu");
    commandMenu_->addAction(commandAction_);
    commandBar_ = addToolBar(category);
    commandBar_->setObjectName("commandToolbar");
    commandBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    commandBar_->addAction(commandAction_);

    auto* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("&About DURV Desktop..."), this, &MainWindow::showAbout)->setObjectName("aboutAction");
}

void MainWindow::showAbout() {
    prompts_->tell(this, tr("About DURV Desktop"), aboutText());
}

// Applies the filter to the first selectable layer alone and returns whether it was accepted. A
// map without such a layer, or a filter the layer refuses, is told to the user and gives false.
bool MainWindow::selectByAttributes(const QString& where) {
    const auto layers = session_.selectableLayers();
    if (layers.empty()) {
        prompts_->tell(this, tr("Select by Attributes"), tr("The map has no layer to select in."));
        return false;
    }
    try {
        session_.selectWhere(layers.front(), where.toStdString());
        return true;
    } catch (const HostError& e) {
        prompts_->tell(this, tr("Select by Attributes"),
                       tr("The filter was refused in %1:\n%2")
                           .arg(QString::fromStdString(layers.front().name()), QString::fromStdString(e.description())));
        return false;
    }
}

// Works through the selectable layers one by one: a layer that fails is reported and the next ones
// are still inverted. Entries without a selection or a feature layer are passed over.
void MainWindow::invertSelection() {
    for (const auto& entry : session_.selectableLayers()) {
        auto* sel = entry.selection();
        auto fl = entry.featureLayer();
        if (!sel || !fl) continue;
        try {
            auto ids = sel->ids();
            // Sorted because binary_search below requires it; it keeps the check of each row quick
            // with large selections. With ids 5 and 2 selected among rows 1 to 5, the list becomes
            // 2, 5 and the new selection 1, 3, 4.
            std::sort(ids.begin(), ids.end());
            std::vector<std::int64_t> inverse;
            auto cursor = fl->featureClass()->search();
            while (auto row = cursor->nextRow())
                if (!std::binary_search(ids.begin(), ids.end(), row->oid())) inverse.push_back(row->oid());
            // Set after the whole class is read, so a failure while reading leaves this layer's
            // selection as it was.
            session_.select(entry, std::move(inverse));
        } catch (const HostError& e) {
            fail(tr("The selection of %1 could not be inverted").arg(QString::fromStdString(entry.name())), e);
        }
    }
}

void MainWindow::showIdentified(const std::vector<IdentifiedFeature>& features) {
    identify_->clear();
    for (const auto& found : features) {
        auto fl = found.layer.featureLayer();
        if (!fl) continue;
        try {
            auto fc = fl->featureClass();
            const Fields fields = fc->fields();
            auto cursor = fc->search();
            while (auto row = cursor->nextRow()) {
                if (row->oid() != found.oid) continue;
                auto* item = new QTreeWidgetItem(identify_, {QString::fromStdString(found.layer.name()),
                                                             QString::number(found.oid)});
                for (int i = 0; i < fields.fieldCount(); ++i) {
                    if (fields.field(i).type == FieldType::Geometry) continue;
                    const Value v = row->value(i);
                    new QTreeWidgetItem(item, {QString::fromStdString(fields.field(i).name),
                                               isNull(v) ? QStringLiteral("<Null>") : QString::fromStdString(valueText(v))});
                }
                break;
            }
        } catch (const HostError&) {
        }
    }
    identify_->expandAll();
    identify_->resizeColumnToContents(0);
    identifyDock_->show();
    statusBar()->showMessage(features.empty() ? tr("No feature here.") : (features.size() == 1 ? tr("1 feature identified.") : tr("%1 features identified.").arg(features.size())),
                             3000);
}

// Looks for the key among the layers, then among the standalone tables, and returns true once an
// entry is taken out. Returning at once matters, as the removal shifts the indices the loop counts
// on. updateContents tells the document's listener, which brings the session and the window up to
// date.
bool MainWindow::removeEntry(const EntryKey& key) {
    if (busy()) return false;
    auto* map = dynamic_cast<platform::gdal::Map*>(session_.map().get());
    if (!map) return false;
    for (int i = 0; i < map->layerCount(); ++i)
        if (EntryKey(map->layer(i)) == key) {
            map->removeLayer(i);
            app_->document()->updateContents();
            return true;
        }
    for (int i = 0; i < map->standaloneTableCount(); ++i)
        if (EntryKey(map->standaloneTable(i)) == key) {
            // An open table window is closed before its table leaves the map. The pointer under
            // the key can be null, hence the second test.
            if (auto it = tables_.find(key); it != tables_.end() && it->second) it->second->close();
            map->removeStandaloneTable(i);
            app_->document()->updateContents();
            return true;
        }
    return false;
}

// Moves a layer by a number of places, negative towards index 0. A target outside the list changes
// nothing and gives false.
bool MainWindow::moveLayer(const EntryKey& key, int by) {
    if (busy()) return false;
    auto* map = dynamic_cast<platform::gdal::Map*>(session_.map().get());
    if (!map) return false;
    for (int i = 0; i < map->layerCount(); ++i)
        if (EntryKey(map->layer(i)) == key) {
            // The layer is taken out before it is put back, and the target needs no correction for
            // that. With layers A, B, C and A moved by 1, to is 1, removal leaves B, C, and
            // inserting at 1 gives B, A, C.
            const int to = i + by;
            if (to < 0 || to >= map->layerCount()) return false;
            auto layer = map->layer(i);
            map->removeLayer(i);
            map->insertLayer(to, layer);
            app_->document()->updateContents();
            return true;
        }
    return false;
}

// Builds the text line by line from what can be had: an unknown key gives an empty text, and a
// source that fails while its rows are read adds a line with the reason below the name and source
// already gathered.
QString MainWindow::propertiesText(const EntryKey& key) const {
    auto entry = session_.entry(key);
    if (!entry) return {};
    QStringList lines;
    lines << tr("Name: %1").arg(QString::fromStdString(entry->name()));
    lines << tr("Source: %1").arg(QString::fromStdString(entry->sourcePath()));
    if (entry->featureLayer()) {
        const QString system = desktop::systemName(layerSystem(*entry).get());
        lines << tr("Coordinate system: %1").arg(system.isEmpty() ? tr("unknown") : system);
    }
    try {
        if (auto rows = entry->rows()) {
            lines << (entry->featureLayer() ? tr("Features: %1") : tr("Rows: %1")).arg(rows->rowCount());
            lines << tr("Fields:");
            const Fields fields = rows->fields();
            for (const auto& f : fields.all()) lines << "  " + QString::fromStdString(f.name);
        }
    } catch (const HostError& e) {
        lines << tr("Not available: %1").arg(QString::fromStdString(e.description()));
    }
    return lines.join("\n");
}

// Puts the path first in the list of recent maps. It is made absolute so that the same file given
// by a relative path isn't listed twice. An earlier entry is removed before the new one goes in
// front, and the list is cut to 8. Opening C with the list A, B, C gives C, A, B.
void MainWindow::rememberRecent(const QString& path) {
    QStringList list = DesktopSettings::recentMaps();
    const QString full = QFileInfo(path).absoluteFilePath();
    list.removeAll(full);
    list.prepend(full);
    DesktopSettings::setRecentMaps(list.mid(0, 8));
    updateRecent();
}

// Rebuilds the menu from the stored list. The entries are numbered from 1 with the digit as
// mnemonic, which works because rememberRecent keeps no more than 8. The slot copies the path, as
// the list is gone by the time an entry is chosen.
void MainWindow::updateRecent() {
    recent_->clear();
    const QStringList list = DesktopSettings::recentMaps();
    int n = 0;
    for (const QString& path : list)
        recent_->addAction(QString("&%1 %2").arg(++n).arg(QFileInfo(path).fileName()), this, [this, path] {
            if (!busy() && mayPutDocumentAway()) openDocument(path);
        })->setToolTip(path);
    recent_->setEnabled(!list.isEmpty());
}

// Needs the menu and toolbar that buildCommand made. The action is created before the unique_ptr
// moves into moreCommands_; moving the pointer doesn't move the command itself, so the reference
// in the action's slot stays good.
QAction* MainWindow::addCommand(std::unique_ptr<ICommand> command) {
    QAction* action = commandActionFor(*command);
    commandMenu_->addAction(action);
    commandBar_->addAction(action);
    moreCommands_.emplace_back(std::move(command), action);
    return action;
}

void MainWindow::enableCommands(bool enable) {
    commandAction_->setEnabled(enable && command_->Enabled());
    for (auto& [command, action] : moreCommands_) action->setEnabled(enable && command->Enabled());
}

// Returns whether a run is going on and, if so, tells the user in the status bar, which is why
// callers return without a message of their own.
bool MainWindow::busy() {
    if (running_) statusBar()->showMessage(tr("%1 is running; its own windows end it.").arg(commandAction_->text()), 5000);
    return running_;
}

void MainWindow::runCommand() { runCommand(*command_); }

void MainWindow::runCommand(ICommand& command) {
    // One run at a time, on the map it started with: the run yields to the window, whose
    // button, shortcuts and menus would otherwise start another or replace the map.
    if (busy()) return;
    // Without a data service every gage would fail; say so before the dialogs.
    if (serviceBaseAddress().empty()) {
        prompts_->tell(this, QString::fromUtf8(kServiceNotSetTitle), QString::fromUtf8(kServiceNotSetMessage));
        return;
    }
    // Set before OnClick is called, since a run that yields to the event loop can bring the user's
    // input back to this function.
    running_ = true;
    enableCommands(false);
    statusBar()->showMessage(QString::fromStdString(command.Message()));
    runWatch_.cancelled.reset();
    // The table chosen in the contents, for a command that acts on it.
    const auto chosen = session_.entry(contents_->currentKey());
    app_->mapDocument()->setSelectedTable(chosen ? chosen->table : nullptr);
    if (auto* durv = dynamic_cast<clsDURV*>(&command)) {
        RunSettings settings = durv->settings();
        settings.keepCodes = DesktopSettings::keepCodes();
        durv->setSettings(settings);
    }
    try {
        command.OnClick();
    } catch (const std::exception& e) {
        fail(tr("The retrieval stopped"), e);
    }
    // Reached after a caught exception as well, so a failed run doesn't leave the window busy. The
    // contents are announced afresh in either case, since a run may have changed the map before it
    // failed.
    running_ = false;
    enableCommands(true);
    statusBar()->clearMessage();
    session_.notifyContentsChanged();
    // A cancelled run shows no report; the status bar says what it kept.
    if (const auto& cancel = runWatch_.cancelled)
        statusBar()->showMessage(tr("Run cancelled: %1 %2 kept in %3 (%4).")
                                     .arg(cancel->rowsKept)
                                     .arg(cancel->rowsKept == 1 ? tr("row") : tr("rows"),
                                          QString::fromStdString(cancel->table),
                                          QFileInfo(QString::fromStdString(cancel->geodatabase)).fileName()));
}

// Replaces the document in a fixed order. Windows on the old map's tables close first, the old
// document loses its listener so that it can no longer reach this window, and the new one gets its
// own before the application and session take it over. markSaved comes last, so that signals sent
// on the way don't leave a freshly opened map marked as changed.
void MainWindow::setDocument(std::shared_ptr<platform::gdal::Document> document) {
    for (auto& [key, window] : tables_)
        if (window) window->close();
    tables_.clear();
    if (auto old = app_->mapDocument()) old->setContentsListener({});
    // The run and the File menu update the contents through the document.
    document->setContentsListener([this] {
        setWindowModified(contentsKeys() != savedContents_);
        session_.notifyContentsChanged();
    });
    app_->setDocument(std::move(document));
    session_.setApplication(app_);
    if (canvas_) {
        // The view the document was saved with, else all of the map.
        if (const auto& e = app_->mapDocument()->map()->extent())
            canvas_->showMapExtent(QRectF(QPointF(e->xMin, e->yMin), QPointF(e->xMax, e->yMax)));
        else
            canvas_->zoomToFullExtent();
    }
    updateTitle();
    markSaved();
}

// Layers come before standalone tables, each in the session's order, so the list differs after a
// move as well as after an addition or removal: A, B against B, A.
std::vector<EntryKey> MainWindow::contentsKeys() const {
    std::vector<EntryKey> keys;
    for (const auto& group : {session_.layers(), session_.standaloneTables()})
        for (const auto& e : group) keys.push_back(e.key());
    return keys;
}

void MainWindow::markSaved() {
    savedContents_ = contentsKeys();
    setWindowModified(false);
}

void MainWindow::newDocument() {
    if (!busy()) setDocument(newMapDocument());
}

// The document is read before setDocument is called, so a file that can't be read leaves the
// present map in place. Unsaved changes are not asked about here; the menu actions ask
// mayPutDocumentAway first.
bool MainWindow::openDocument(const QString& path) {
    if (busy()) return false;
    try {
        setDocument(openMapDocument(path.toStdString()));
        DesktopSettings::setLastFolder(QFileInfo(path).absolutePath());
        rememberRecent(path);
        statusBar()->showMessage(tr("Opened %1").arg(path), 5000);
        return true;
    } catch (const std::exception& e) {
        fail(tr("The map document %1 could not be opened").arg(path), e);
        return false;
    }
}

// The window counts as saved only after writing succeeds: an exception skips markSaved, so a map
// marked as changed stays so, and closing it still asks.
bool MainWindow::saveDocument(const QString& path) {
    try {
        // The document keeps the view as it is now (a view of no size, before the window is
        // laid out, leaves the one the map has).
        if (const QRectF shown = canvas_->visibleExtent(); shown.width() > 0 && shown.height() > 0)
            app_->mapDocument()->map()->setExtent(platform::gdal::MapExtent{shown.left(), shown.top(), shown.right(), shown.bottom()});
        saveMapDocument(*app_->mapDocument(), path.toStdString());
        updateTitle();
        markSaved();
        rememberRecent(path);
        statusBar()->showMessage(tr("Saved %1").arg(path), 5000);
        return true;
    } catch (const std::exception& e) {
        fail(tr("The map document %1 could not be saved").arg(path), e);
        return false;
    }
}

// Picks the reader by the form of the path: a connection string first, as it names no file, then a
// personal geodatabase, and whatever remains is read as a vector source. A failure is reported
// with the name and path and gives false.
bool MainWindow::addData(const QString& path, const QString& layerOrTable) {
    if (busy()) return false;
    try {
        const std::string p = path.toStdString(), name = layerOrTable.toStdString();
        if (isDatabaseConnection(p))
            addDatabaseTable(*app_->mapDocument()->map(), p, name);
        else if (isPersonalGeodatabase(p))
            addGeodatabaseTable(*app_->mapDocument()->map(), p, name);
        else
            addVectorLayer(*app_->mapDocument()->map(), p, name);
        app_->document()->updateContents();
        return true;
    } catch (const std::exception& e) {
        fail(tr("%1 of %2 could not be added").arg(layerOrTable, path), e);
        return false;
    }
}

// Says whether the document may be replaced or closed. Save counts only if askSave succeeded, so
// backing out of the file dialog or a failed write keeps the document open. Cancel leaves the
// switch for the false at the end.
bool MainWindow::mayPutDocumentAway() {
    if (!isWindowModified()) return true;
    switch (prompts_->askSaveChanges(this, documentName())) {
    case SaveChanges::Save: return askSave(false);
    case SaveChanges::Discard: return true;
    case SaveChanges::Cancel: break;
    }
    return false;
}

void MainWindow::askOpen() {
    if (busy() || !mayPutDocumentAway()) return;
    const QString path = prompts_->openFile(this, tr("Open Map Document"), DesktopSettings::lastFolder(), kMapDocumentFilter);
    if (!path.isEmpty()) openDocument(path);
}

// Asks for a file when a new one is wanted or the document has none yet, starting at the present
// path or else the last folder. Returns false if no file is named, which mayPutDocumentAway takes
// as a cancel.
bool MainWindow::askSave(bool saveAs) {
    QString path = documentPath();
    if (saveAs || path.isEmpty()) {
        path = prompts_->saveFile(this, tr("Save Map Document"), path.isEmpty() ? DesktopSettings::lastFolder() : path,
                                  kMapDocumentFilter);
        if (path.isEmpty()) return false;
    }
    return saveDocument(path);
}

void MainWindow::askAddData() {
    if (busy()) return;
    const QString path = prompts_->openFile(this, tr("Add Data"), DesktopSettings::lastFolder(), kDataFilter);
    if (path.isEmpty()) return;
    DesktopSettings::setLastFolder(QFileInfo(path).absolutePath());
    QStringList names;
    try {
        const auto list = isPersonalGeodatabase(path.toStdString()) ? geodatabaseTableNames(path.toStdString())
                                                                     : vectorLayerNames(path.toStdString());
        for (const auto& n : list) names << QString::fromStdString(n);
    } catch (const std::exception& e) {
        fail(tr("%1 could not be read").arg(path), e);
        return;
    }
    if (names.isEmpty()) {
        prompts_->tell(this, tr("Add Data"), tr("%1 holds no layers or tables.").arg(path));
        return;
    }
    const QString chosen =
        names.size() == 1 ? names.front() : prompts_->chooseItem(this, tr("Add Data"), tr("Layer or table:"), names);
    if (!chosen.isEmpty()) addData(path, chosen);
}

// Goes from connection string to table list to addData, and ends with a message when the string
// has the wrong form or the tables can't be listed. The last connection is offered for editing.
void MainWindow::askAddDatabaseTable() {
    if (busy()) return;
    const QString title = tr("Add Database Table");
    const QString connection = prompts_->askText(
        this, title,
        tr("PostgreSQL connection string, for example\n"
           "PG:dbname=hydro host=db.example user=durv active_schema=flows\n"
           "postgresql://durv@db.example/hydro\n"
           "(a password is taken from ~/.pgpass, a service file or PGPASSWORD, never from here)"),
        DesktopSettings::lastDatabase())
                                     .trimmed();
    if (connection.isEmpty()) return;
    if (!isDatabaseConnection(connection.toStdString())) {
        prompts_->tell(this, title, tr("%1 is not a PostgreSQL connection string: begin it with PG: or postgresql://.")
                                        .arg(connection));
        return;
    }
    QStringList names;
    try {
        for (const auto& n : databaseTableNames(connection.toStdString())) names << QString::fromStdString(n);
    } catch (const HostError& e) {
        // The description names the database without any password.
        prompts_->tell(this, title, QString::fromStdString(e.description()));
        return;
    }
    // Remembered only once the tables could be listed, so a mistyped string doesn't replace one
    // that worked.
    DesktopSettings::setLastDatabase(connection);
    if (names.isEmpty()) {
        prompts_->tell(this, title, tr("The database's schema holds no tables."));
        return;
    }
    const QString chosen = names.size() == 1 ? names.front() : prompts_->chooseItem(this, title, tr("Table:"), names);
    if (!chosen.isEmpty()) addData(connection, chosen);
}

void MainWindow::showSettings() {
    SettingsDialog dialog(this);
    dialog.exec();
}

// Keeps at most one table window under a key. A further request brings the open one to the front;
// a null pointer under the key means that window is gone, and a new one takes its place. Null is
// returned for an unknown key or a table that can't be opened.
AttributeWindow* MainWindow::openTable(const EntryKey& key) {
    if (auto it = tables_.find(key); it != tables_.end() && it->second) {
        it->second->raise();
        it->second->activateWindow();
        return it->second;
    }
    auto entry = session_.entry(key);
    if (!entry) return nullptr;
    try {
        auto* window = new AttributeWindow(session_, *entry, this);
        connect(window, &AttributeWindow::hydrographRequested, this, [this](const EntryKey& k) { openHydrograph(k); });
        tables_[key] = window;
        window->show();
        return window;
    } catch (const std::exception& e) {
        fail(tr("The table %1 could not be opened").arg(QString::fromStdString(entry->name())), e);
        return nullptr;
    }
}

// Unlike openTable, this makes a new window at each call and keeps no record of it. The window is
// a child of this one, and the destructor finds it that way.
HydrographWindow* MainWindow::openHydrograph(const EntryKey& key) {
    auto entry = session_.entry(key);
    if (!entry) return nullptr;
    try {
        auto table = entry->rows();
        if (!table) return nullptr;
        // Millions of rows take a moment to read and draw: the busy cursor says so meanwhile.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor on return and on an exception. On an exception this
        // happens before the handler runs, so the message from fail shows with the normal cursor.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        auto series = readHydrographs(*table);
        auto names = gageNames(*session_.map());
        auto* window = new HydrographWindow(QString::fromStdString(entry->name()), std::move(series), std::move(names), this);
        window->show();
        return window;
    } catch (const std::exception& e) {
        fail(tr("The hydrograph of %1 could not be drawn").arg(QString::fromStdString(entry->name())), e);
        return nullptr;
    }
}

QString MainWindow::documentName() const {
    const QString path = documentPath();
    return path.isEmpty() ? tr("Untitled") : QFileInfo(path).fileName();
}

// Qt shows the [*] as an asterisk while the window is marked modified and as nothing otherwise.
void MainWindow::updateTitle() { setWindowTitle(tr("%1[*] - DURV Desktop").arg(documentName())); }

void MainWindow::updateSelectionCount() {
    const QString summary = QString::fromStdString(session_.selectionSummary());
    selectionCount_->setText(tr("Selected features: %1").arg(summary.isEmpty() ? tr("0") : summary));
}

void MainWindow::fail(const QString& what, const std::exception& e) {
    prompts_->tell(this, tr("DURV Desktop"), what + ":\n" + QString::fromUtf8(e.what()));
}

// An ignored event keeps the window open. Exit in the File menu calls close and so comes through
// here too. During a run nothing is asked about saving, since busy() ends the test first.
void MainWindow::closeEvent(QCloseEvent* e) {
    // Closing under the run would pull the map away.
    if (busy() || !mayPutDocumentAway()) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

}  // namespace durv::desktop
