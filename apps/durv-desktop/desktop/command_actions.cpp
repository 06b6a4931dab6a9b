// The desktop's commands and their actions.
#include "desktop/command_actions.h"

#include <QAction>
#include <QFileInfo>
#include <QWidget>

#include "command/clsDURV.h"
#include "command/gage_batches.h"
#include "desktop/desktop_settings.h"
#include "desktop/document_controller.h"
#include "desktop/prompts.h"
#include "retrieval/service_setting.h"

namespace durv::desktop {

// Turns each command into an action and runs one at a time, since a running command lets the
// window handle events and could otherwise be started again. The flag running_ guards this: run
// sets it, busy reports it, and the actions are disabled meanwhile. runWatch_ is shared by the
// clsDURV commands and carries a cancel from the run to the message at its end.
CommandActions::CommandActions(DocumentController& document, Prompts& prompts, QWidget* window,
                               std::function<EntryKey()> chosen)
    : document_(document), prompts_(prompts), window_(window), chosen_(std::move(chosen)) {}

CommandActions::~CommandActions() = default;

QAction* CommandActions::add(std::unique_ptr<ICommand> command) {
    // The reference stays valid after the pointer moves into commands_, because the command itself
    // does not move; the click handler relies on that.
    ICommand& c = *command;
    if (auto* durv = dynamic_cast<clsDURV*>(&c)) durv->setObserver(&runWatch_);
    // The host is handed over before the command is asked for its caption and whether it is
    // enabled.
    c.OnCreate(document_.application());
    auto* action = new QAction(QString::fromStdString(c.Caption()), window_);
    action->setObjectName(QString::fromStdString(c.Name()));
    action->setToolTip(QString::fromStdString(c.Tooltip()));
    action->setStatusTip(QString::fromStdString(c.Message()));
    action->setEnabled(c.Enabled() && !running_);
    action->setCheckable(c.Checked());
    connect(action, &QAction::triggered, this, [this, &c] { run(c); });
    commands_.emplace_back(std::move(command), action);
    return action;
}

void CommandActions::enableCommands(bool enable) {
    for (auto& [command, action] : commands_) action->setEnabled(enable && command->Enabled());
}

bool CommandActions::busy() {
    if (running_) emit statusMessage(tr("%1 is running; its own windows end it.").arg(firstAction()->text()), 5000);
    return running_;
}

void CommandActions::run(ICommand& command) {
    if (busy()) return;
    // Without a data service every gage would fail; say so before the dialogs.
    if (serviceBaseAddress().empty()) {
        prompts_.tell(window_, QString::fromUtf8(kServiceNotSetTitle), QString::fromUtf8(kServiceNotSetMessage));
        return;
    }
    // Set before OnClick, during which further clicks can arrive.
    running_ = true;
    enableCommands(false);
    emit statusMessage(QString::fromStdString(command.Message()), 0);
    // Otherwise a cancel from an earlier run would be reported again after this one.
    runWatch_.cancelled.reset();
    // The table chosen in the contents, for a command that acts on it.
    auto& session = document_.session();
    const auto chosen = session.entry(chosen_());
    // A null table clears the choice of an earlier run when nothing is chosen now.
    document_.application()->mapDocument()->setSelectedTable(chosen ? chosen->table : nullptr);
    if (auto* durv = dynamic_cast<clsDURV*>(&command)) {
        // Starts from the command's present settings, so only the two fields set here change.
        RunSettings settings = durv->settings();
        settings.keepCodes = DesktopSettings::keepCodes();
        // The features interface asks for many gages in one request, as durv run does.
        settings.batch = kDefaultBatchSize;
        durv->setSettings(settings);
    }
    try {
        command.OnClick();
    } catch (const std::exception& e) {
        // The exception ends here, so the lines below still release running_ and enable the
        // actions.
        document_.fail(tr("The retrieval stopped"), e);
    }
    running_ = false;
    enableCommands(true);
    emit clearStatus();
    session.notifyContentsChanged();
    // A cancelled run shows no report; the status bar says what it kept.
    if (const auto& cancel = runWatch_.cancelled)
        emit statusMessage(tr("Run cancelled: %1 %2 kept in %3 (%4).")
                               .arg(cancel->rowsKept)
                               .arg(cancel->rowsKept == 1 ? tr("row") : tr("rows"), QString::fromStdString(cancel->table),
                                    QFileInfo(QString::fromStdString(cancel->geodatabase)).fileName()),
                           0);
}

}  // namespace durv::desktop
