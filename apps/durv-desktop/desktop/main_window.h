// The desktop's main window: the table of contents beside the map view, the menus and
// toolbars (MainMenus), the command "Get DURV Data" and the commands beside it
// (CommandActions), the attribute tables and hydrographs it opens, the identify panel, and a
// status bar with the pointer's position and the selection count. The open map document
// and what the user does to it live in its DocumentController.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <vector>

#include "command/icommand.h"
#include "desktop/command_actions.h"
#include "desktop/document_controller.h"
#include "desktop/map_session.h"
#include "desktop/prompts.h"
#include "platform/gdal/map_model.h"
#include "services/services_scope.h"

class QLabel;
class QMenu;
class QTreeWidget;

namespace durv::desktop {

class AttributeWindow;
class ContentsPanel;
class HydrographWindow;
class MainMenus;
class MapCanvas;
struct IdentifiedFeature;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The command is created by the caller (the program: clsDURV); the window calls its
    // OnCreate with the application object once.
    explicit MainWindow(std::unique_ptr<ICommand> command, std::unique_ptr<Prompts> prompts = nullptr);
    ~MainWindow() override;

    DocumentController& document() { return *document_; }
    CommandActions& commands() { return *commands_; }
    Prompts& prompts() { return *prompts_; }
    MapSession& session() { return document_->session(); }
    const std::shared_ptr<platform::gdal::Application>& application() const { return document_->application(); }
    ContentsPanel* contents() const { return contents_; }
    MapCanvas* canvas() const { return canvas_; }
    QAction* commandAction() const { return commands_->firstAction(); }
    ICommand& command() { return commands_->first(); }
    QString documentPath() const { return document_->documentPath(); }

    // The File menu's actions without their dialogs, as the program and the tests use them
    // (DocumentController has the rest).
    void newDocument() { document_->newDocument(); }
    bool openDocument(const QString& path) { return document_->openDocument(path); }
    bool saveDocument(const QString& path) { return document_->saveDocument(path); }
    bool addData(const QString& path, const QString& layerOrTable) { return document_->addData(path, layerOrTable); }

    // Opens (or raises) the attribute table of an entry; nullptr when it cannot be read.
    AttributeWindow* openTable(const EntryKey& key);
    // Opens the hydrograph of a time series table; nullptr when it cannot be read.
    HydrographWindow* openHydrograph(const EntryKey& key);
    // Runs the window's first command as a click of its button does.
    void runCommand() { commands_->run(commands_->first()); }
    // Another command, on the toolbar and menu of its category beside the first one (the
    // update command beside "Get DURV Data"); the window calls its OnCreate. Its action.
    QAction* addCommand(std::unique_ptr<ICommand> command);

    // The identify panel, filled with the attributes of the features found.
    QTreeWidget* identifyPanel() const { return identify_; }
    void showIdentified(const std::vector<IdentifiedFeature>& features);
    QMenu* recentMenu() const;

protected:
    void closeEvent(QCloseEvent*) override;

private:
    void updateTitle();
    void updateSelectionCount();
    // The document replaced: its windows close, the view shows the new one's.
    void closeDocumentWindows();
    void showDocumentView();
    // The map document keeps the view as it is now.
    void keepViewInMap();

    // The window's process-wide settings (GDAL's message sink into its status bar): first, so
    // that they are put back after everything of the window that may cause a message.
    ServicesScope settings_;
    std::unique_ptr<Prompts> prompts_;
    std::unique_ptr<DocumentController> document_;
    std::unique_ptr<CommandActions> commands_;  // after the document: it goes first
    MainMenus* menus_ = nullptr;
    ContentsPanel* contents_ = nullptr;
    MapCanvas* canvas_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* selectionCount_ = nullptr;
    QLabel* system_ = nullptr;
    QTreeWidget* identify_ = nullptr;
    class QDockWidget* identifyDock_ = nullptr;
    std::map<EntryKey, QPointer<AttributeWindow>> tables_;
};

}  // namespace durv::desktop
