// The desktop's main window: the table of contents beside the map view, the File, View,
// Selection and Settings menus, the command "Get DURV Data" on its own toolbar and menu
// (named by its category), the attribute tables and hydrographs it opens, and a status bar
// with the pointer's position and the selection count.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "command/icommand.h"
#include "command/run_observer.h"
#include "desktop/map_session.h"
#include "desktop/prompts.h"
#include "platform/gdal/gdal_messages.h"
#include "platform/gdal/map_model.h"

class QActionGroup;
class QLabel;
class QMenu;
class QTreeWidget;
class QToolBar;

namespace durv::desktop {

class AttributeWindow;
class ContentsPanel;
class HydrographWindow;
class MapCanvas;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The command is created by the caller (the program: clsDURV); the window calls its
    // OnCreate with the application object once.
    explicit MainWindow(std::unique_ptr<ICommand> command, std::unique_ptr<Prompts> prompts = nullptr);
    ~MainWindow() override;

    MapSession& session() { return session_; }
    const std::shared_ptr<platform::gdal::Application>& application() const { return app_; }
    ContentsPanel* contents() const { return contents_; }
    MapCanvas* canvas() const { return canvas_; }
    QAction* commandAction() const { return commandAction_; }
    ICommand& command() { return *command_; }
    QString documentPath() const { return QString::fromStdString(app_->mapDocument()->path()); }

    // The File menu's actions, without their file dialogs and without asking to save a
    // changed map (the window's modified state, marked in its title). Failures are shown in
    // a message box and answered with false; while the command runs they are refused.
    void newDocument();
    bool openDocument(const QString& path);
    bool saveDocument(const QString& path);
    bool addData(const QString& path, const QString& layerOrTable);

    // Opens (or raises) the attribute table of an entry; nullptr when it cannot be read.
    AttributeWindow* openTable(const EntryKey& key);
    // Opens the hydrograph of a time series table; nullptr when it cannot be read.
    HydrographWindow* openHydrograph(const EntryKey& key);
    // Runs the command as a click of its button does.
    void runCommand();
    // Another command, on the toolbar and menu of its category beside the first one (the
    // update command beside "Get DURV Data"); the window calls its OnCreate. Its action.
    QAction* addCommand(std::unique_ptr<ICommand> command);
    // Runs one of the window's commands as a click of its button does.
    void runCommand(ICommand& command);

    // The Selection menu: by attributes in the chosen or first gage layer (false when refused
    // or nothing to select in), and the inverse of the chosen or gage layers' selection.
    bool selectByAttributes(const QString& where);
    void invertSelection();
    // The identify panel, filled with the attributes of the features found.
    QTreeWidget* identifyPanel() const { return identify_; }
    void showIdentified(const std::vector<struct IdentifiedFeature>& features);
    // The contents' commands: take a layer or table out of the map, move a layer in the drawing
    // order, and the text of an entry's properties (source, system, features, fields).
    bool removeEntry(const EntryKey& key);
    bool moveLayer(const EntryKey& key, int by);
    QString propertiesText(const EntryKey& key) const;
    // Maps opened or saved lately, most recent first.
    QMenu* recentMenu() const { return recent_; }

protected:
    void closeEvent(QCloseEvent*) override;

private:
    void buildMenus();
    void buildCommand();
    QAction* commandActionFor(ICommand& command);
    // Every command's action, enabled as the command says, or all disabled while one runs.
    void enableCommands(bool enable);
    void setDocument(std::shared_ptr<platform::gdal::Document> document);
    void updateTitle();
    void updateSelectionCount();
    void askOpen();
    // False when no file was chosen or it could not be written.
    bool askSave(bool saveAs);
    // Whether the map may be put away (New, Open, closing): unchanged, saved now, or its
    // changes given up by the user.
    bool mayPutDocumentAway();
    QString documentName() const;
    // The layers and tables of the map; the map counts as changed while they differ from
    // those it was opened or last saved with (a switch of the contents view is no change).
    std::vector<EntryKey> contentsKeys() const;
    void markSaved();
    void askAddData();
    // Asks for a PostgreSQL connection string and one of its schema's tables.
    void askAddDatabaseTable();
    void showSettings();
    void showAbout();
    void rememberRecent(const QString& path);
    void updateRecent();
    void updateNavigation();
    void fail(const QString& what, const std::exception& e);
    // Whether the command is running; then says so in the status bar.
    bool busy();

    // Watches the command's runs (when it is the "Get DURV Data" command) for a cancel.
    class RunWatch : public RunObserver {
    public:
        void runCancelled(const RunCancelled& cancel) override { cancelled = cancel; }
        std::optional<RunCancelled> cancelled;
    };

    std::unique_ptr<ICommand> command_;
    RunWatch runWatch_;
    std::unique_ptr<Prompts> prompts_;
    MapSession session_;
    std::shared_ptr<platform::gdal::Application> app_;
    ContentsPanel* contents_ = nullptr;
    MapCanvas* canvas_ = nullptr;
    QAction* commandAction_ = nullptr;
    std::vector<std::pair<std::unique_ptr<ICommand>, QAction*>> moreCommands_;
    QMenu* commandMenu_ = nullptr;
    QToolBar* commandBar_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* selectionCount_ = nullptr;
    QLabel* system_ = nullptr;
    QTreeWidget* identify_ = nullptr;
    class QDockWidget* identifyDock_ = nullptr;
    QMenu* recent_ = nullptr;
    QAction* previousExtent_ = nullptr;
    QAction* nextExtent_ = nullptr;
    std::map<EntryKey, QPointer<AttributeWindow>> tables_;
    std::vector<EntryKey> savedContents_;
    bool running_ = false;
    platform::gdal::GdalMessageSink previousGdalSink_;
};

}  // namespace durv::desktop
