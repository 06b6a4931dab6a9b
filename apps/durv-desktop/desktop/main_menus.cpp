// The main window's menus and toolbars.
#include "desktop/main_menus.h"

#include <QActionGroup>
#include <QFileInfo>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "desktop/about.h"
#include "desktop/command_actions.h"
#include "desktop/desktop_settings.h"
#include "desktop/document_controller.h"
#include "desktop/main_window.h"
#include "desktop/map_canvas.h"
#include "desktop/settings_dialog.h"

namespace durv::desktop {

// The order matters. The toolbars reuse actions made by the menus before them, and buildToolbars()
// ends in updateNavigation(), which needs the extent actions of buildView(). The menu bar also
// shows the menus in this order. The signals are connected last, when the actions their slots
// change exist.
MainMenus::MainMenus(MainWindow& window) : QObject(&window), window_(window) {
    buildFile();
    buildView();
    buildSelection();
    buildSettings();
    buildToolbars();
    buildCommands();
    connect(&window_.document(), &DocumentController::recentChanged, this, &MainMenus::updateRecent);
    connect(window_.canvas(), &MapCanvas::extentChanged, this, &MainMenus::updateNavigation);
}

void MainMenus::buildFile() {
    auto& document = window_.document();
    auto& commands = window_.commands();
    auto* style = window_.style();
    auto* file = window_.menuBar()->addMenu(tr("&File"));
    newMap_ = file->addAction(style->standardIcon(QStyle::SP_FileIcon), tr("&New"), QKeySequence::New, this,
                              [&document, &commands] {
                                  // While a command is busy, mayPutDocumentAway() is not even
                                  // asked; the document is replaced only if both tests pass. The
                                  // recent maps go through the same two tests.
                                  if (!commands.busy() && document.mayPutDocumentAway()) document.newDocument();
                              });
    open_ = file->addAction(style->standardIcon(QStyle::SP_DialogOpenButton), tr("&Open..."), QKeySequence::Open,
                            &document, &DocumentController::askOpen);
    recent_ = file->addMenu(tr("&Recent Maps"));
    recent_->setObjectName("recentMenu");
    // recent_ must be set by now, as updateRecent() fills it.
    updateRecent();
    save_ = file->addAction(style->standardIcon(QStyle::SP_DialogSaveButton), tr("&Save"), QKeySequence::Save, this,
                            [&document] { document.askSave(false); });
    file->addAction(tr("Save &As..."), QKeySequence::SaveAs, this, [&document] { document.askSave(true); });
    file->addSeparator();
    add_ = file->addAction(style->standardIcon(QStyle::SP_FileDialogNewFolder), tr("Add &Data..."), &document,
                           &DocumentController::askAddData);
    add_->setObjectName("addDataAction");
    auto* addDatabase = file->addAction(tr("Add Data&base Table..."), &document, &DocumentController::askAddDatabaseTable);
    addDatabase->setObjectName("addDatabaseTableAction");
    file->addSeparator();
    file->addAction(tr("E&xit"), QKeySequence::Quit, &window_, &QWidget::close);
}

// The slots that byUser makes outlive this method, so they hold the canvas pointer and the change
// by value; only the inner call, which runs at once, captures by reference.
void MainMenus::buildView() {
    auto* canvas = window_.canvas();
    auto* style = window_.style();
    auto* view = window_.menuBar()->addMenu(tr("&View"));
    // Each is a change of the view at the user's hand, which the map document keeps.
    const auto byUser = [canvas](auto change) { return [canvas, change] { canvas->byUser([&] { change(canvas); }); }; };
    full_ = view->addAction(style->standardIcon(QStyle::SP_DesktopIcon), tr("&Full Extent"), canvas,
                            byUser([](MapCanvas* c) { c->zoomToFullExtent(); }));
    full_->setObjectName("fullExtentAction");
    // The factor applies to the extent shown: 0.5 halves it, and the 2 of Zoom Out doubles it
    // again.
    view->addAction(tr("Zoom &In"), QKeySequence::ZoomIn, canvas, byUser([](MapCanvas* c) { c->zoomBy(0.5); }));
    view->addAction(tr("Zoom &Out"), QKeySequence::ZoomOut, canvas, byUser([](MapCanvas* c) { c->zoomBy(2); }));
    previousExtent_ = view->addAction(style->standardIcon(QStyle::SP_ArrowBack), tr("&Previous Extent"),
                                      QKeySequence::Back, canvas, byUser([](MapCanvas* c) { c->previousExtent(); }));
    previousExtent_->setObjectName("previousExtentAction");
    nextExtent_ = view->addAction(style->standardIcon(QStyle::SP_ArrowForward), tr("&Next Extent"), QKeySequence::Forward,
                                  canvas, byUser([](MapCanvas* c) { c->nextExtent(); }));
    nextExtent_->setObjectName("nextExtentAction");
    // zoomToSelection() returns false when there is nothing to zoom to, and the status bar then
    // says so for three seconds. The object name is set on the action that addAction returns,
    // since no member keeps it.
    view->addAction(tr("Zoom to &Selection"), this, [this, canvas] {
            canvas->byUser([&] {
                if (!canvas->zoomToSelection()) window_.statusBar()->showMessage(tr("No features are selected."), 3000);
            });
        })->setObjectName("zoomToSelectionAction");
}

void MainMenus::buildSelection() {
    auto& document = window_.document();
    auto* selection = window_.menuBar()->addMenu(tr("S&election"));
    selection->addAction(tr("Select by &Attributes..."), this, [this, &document] {
            const QString where = window_.prompts().askText(
                &window_, tr("Select by Attributes"),
                tr("Attribute filter (as durv run --select), e.g. GageID LIKE '016%':"), {});
            // An empty answer leaves the selection as it is.
            if (!where.isEmpty()) document.selectByAttributes(where);
        })->setObjectName("selectByAttributesAction");
    // The session is fetched from the document at each click rather than held from the time the
    // menu was built.
    clear_ = selection->addAction(window_.style()->standardIcon(QStyle::SP_DialogResetButton),
                                  tr("&Clear Selected Features"), this,
                                  [&document] { document.session().clearSelections(); });
    selection->addAction(tr("&Invert Selection"), &document, &DocumentController::invertSelection)
        ->setObjectName("invertSelectionAction");
}

void MainMenus::buildSettings() {
    auto* settings = window_.menuBar()->addMenu(tr("Se&ttings"));
    settings->addAction(tr("&Data Service..."), this, [this] {
            SettingsDialog dialog(&window_);
            dialog.exec();
        })->setObjectName("settingsAction");
    auto* codes = settings->addAction(tr("&Keep the Day's Code (TSCode) in New Tables"));
    codes->setObjectName("keepCodesAction");
    codes->setCheckable(true);
    codes->setChecked(DesktopSettings::keepCodes());
    codes->setStatusTip(tr("A new time series table gets the text field TSCode with each day's code (A approved, P "
                           "provisional ...), which update runs need to replace revised days"));
    // Connected only after setChecked() above, so showing the stored setting does not write it
    // back.
    connect(codes, &QAction::toggled, this, [](bool keep) { DesktopSettings::setKeepCodes(keep); });
}

void MainMenus::buildToolbars() {
    auto* tools = window_.addToolBar(tr("Standard"));
    // QMainWindow tells toolbars apart by object name when it saves and restores their layout, so
    // these names should stay unchanged.
    tools->setObjectName("standardToolbar");
    // These are the menus' own action objects, so enabling or disabling one, as updateNavigation()
    // does, changes its menu entry and its button together.
    tools->addActions({newMap_, open_, save_, add_});
    tools->addSeparator();
    tools->addActions({full_, previousExtent_, nextExtent_, clear_});

    // The map's tools: one at a time.
    auto* canvas = window_.canvas();
    auto* mapTools = window_.addToolBar(tr("Tools"));
    mapTools->setObjectName("toolsToolbar");
    // An action group is exclusive by default: checking one tool unchecks the one before.
    auto* group = new QActionGroup(this);
    auto tool = [&](const QString& text, MapTool which, const char* name) {
        auto* a = mapTools->addAction(text, canvas, [canvas, which] { canvas->setTool(which); });
        a->setCheckable(true);
        a->setObjectName(name);
        group->addAction(a);
        return a;
    };
    // setChecked() does not trigger the action, so setTool() is not called here. The canvas has to
    // start with the Select tool by itself for the button to tell the truth.
    tool(tr("Select"), MapTool::Select, "selectTool")->setChecked(true);
    tool(tr("Zoom In"), MapTool::ZoomIn, "zoomInTool");
    tool(tr("Zoom Out"), MapTool::ZoomOut, "zoomOutTool");
    tool(tr("Pan"), MapTool::Pan, "panTool");
    tool(tr("Identify"), MapTool::Identify, "identifyTool");
    // Sets the first state of the extent buttons, before any extentChanged arrives.
    updateNavigation();
}

void MainMenus::buildCommands() {
    auto& commands = window_.commands();
    QAction* action = commands.firstAction();
    const QString category = QString::fromStdString(commands.first().Category());
    // The menu is the command's category with its first letter as mnemonic; the command's
    // own caption stays as it is, with a shortcut of its own.
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // An ampersand inside the category is doubled so that it shows as itself: "A&B" becomes
    // "&A&&B", with A as the mnemonic.
    commandMenu_ = window_.menuBar()->addMenu("&" + QString(category).replace("&", "&&"));
    commandMenu_->setObjectName("commandMenu");
    commandMenu_->addAction(action);
    commandBar_ = window_.addToolBar(category);
    commandBar_->setObjectName("commandToolbar");
    commandBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    commandBar_->addAction(action);

    // Help is added here, after the command's menu, so that it stands last in the menu bar.
    auto* help = window_.menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("&About DURV Desktop..."), this, [this] {
            window_.prompts().inform(&window_, tr("About DURV Desktop"), aboutText());
        })->setObjectName("aboutAction");
}

// Needs the menu and toolbar made by buildCommands(), so it can be called only once the
// constructor has got that far. The action is shown in both places but its ownership stays with
// whoever made it.
void MainMenus::addCommandAction(QAction* action) {
    commandMenu_->addAction(action);
    commandBar_->addAction(action);
}

// The menu is built anew each time. clear() also deletes the old entries, as the menu owns them.
void MainMenus::updateRecent() {
    recent_->clear();
    const QStringList list = DesktopSettings::recentMaps();
    int n = 0;
    // The first path gets "&1" and its file name, so the digit is its mnemonic; the full path goes
    // into the tooltip. Each slot holds its own copy of the path, because the list ends with this
    // method.
    for (const QString& path : list)
        recent_->addAction(QString("&%1 %2").arg(++n).arg(QFileInfo(path).fileName()), this, [this, path] {
                    if (!window_.commands().busy() && window_.document().mayPutDocumentAway())
                        window_.document().openDocument(path);
                })->setToolTip(path);
    recent_->setEnabled(!list.isEmpty());
}

// Runs at each extentChanged, so the two actions follow the canvas's history however the extent
// was changed.
void MainMenus::updateNavigation() {
    previousExtent_->setEnabled(window_.canvas()->hasPreviousExtent());
    nextExtent_->setEnabled(window_.canvas()->hasNextExtent());
}

}  // namespace durv::desktop
