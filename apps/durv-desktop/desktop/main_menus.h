// The main window's menus and toolbars: File (with the recent maps), View, Selection,
// Settings, the commands' menu named by their category with its toolbar, and Help; the
// Standard toolbar and the map's tools, one at a time.
#pragma once

#include <QObject>

class QAction;
class QMenu;
class QToolBar;

namespace durv::desktop {

class MainWindow;

class MainMenus : public QObject {
    Q_OBJECT
public:
    // Builds them on the window, with the window's first command on the commands' menu.
    explicit MainMenus(MainWindow& window);

    // Another command's action, beside the first one on its menu and toolbar.
    void addCommandAction(QAction* action);
    // Maps opened or saved lately, most recent first.
    QMenu* recentMenu() const { return recent_; }

private:
    void buildFile();
    void buildView();
    void buildSelection();
    void buildSettings();
    void buildToolbars();
    void buildCommands();
    void updateRecent();
    void updateNavigation();

    MainWindow& window_;
    QAction* newMap_ = nullptr;
    QAction* open_ = nullptr;
    QAction* save_ = nullptr;
    QAction* add_ = nullptr;
    QAction* full_ = nullptr;
    QAction* clear_ = nullptr;
    QMenu* recent_ = nullptr;
    QAction* previousExtent_ = nullptr;
    QAction* nextExtent_ = nullptr;
    QMenu* commandMenu_ = nullptr;
    QToolBar* commandBar_ = nullptr;
};

}  // namespace durv::desktop
