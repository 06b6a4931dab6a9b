// The desktop's commands (ICommand) and the actions that show them: each command is created
// with the document's host application, shown by an action with its caption, tooltip and
// message, and run by a click of it, one run at a time. While one runs every action is
// disabled and the document's own actions are refused (the run yields to the window, whose
// buttons, shortcuts and menus would otherwise start another or replace the map).
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "command/icommand.h"
#include "command/run_observer.h"
#include "desktop/entry_key.h"

class QAction;
class QWidget;

namespace durv::desktop {

class DocumentController;
class Prompts;

class CommandActions : public QObject {
    Q_OBJECT
public:
    // The window is the actions' parent and the parent of the questions asked; chosen names
    // the entry chosen in the contents, the table a command acts on.
    CommandActions(DocumentController& document, Prompts& prompts, QWidget* window, std::function<EntryKey()> chosen);
    ~CommandActions() override;

    // Creates the command (its OnCreate) and its action. The first command added is the
    // window's own ("Get DURV Data"); the others go beside it on the menu of their category.
    QAction* add(std::unique_ptr<ICommand> command);
    ICommand& first() { return *commands_.front().first; }
    QAction* firstAction() const { return commands_.front().second; }

    // Runs a command as a click of its button does.
    void run(ICommand& command);
    bool running() const { return running_; }
    // Whether a command runs; then says so in the status bar.
    bool busy();

signals:
    void statusMessage(const QString& text, int timeoutMs);
    void clearStatus();

private:
    // Every command's action, enabled as the command says, or all disabled while one runs.
    void enableCommands(bool enable);

    // Watches the runs of "Get DURV Data" commands for a cancel.
    class RunWatch : public RunObserver {
    public:
        void runCancelled(const RunCancelled& cancel) override { cancelled = cancel; }
        std::optional<RunCancelled> cancelled;
    };

    DocumentController& document_;
    Prompts& prompts_;
    QWidget* window_;
    std::function<EntryKey()> chosen_;
    RunWatch runWatch_;
    std::vector<std::pair<std::unique_ptr<ICommand>, QAction*>> commands_;
    bool running_ = false;
};

}  // namespace durv::desktop
