// The commands beside "Get DURV Data".
#include "desktop/desktop_commands.h"

#include "command/clsContinuousValues.h"
#include "command/clsDURVUpdate.h"
#include "command/clsDailyValues.h"

namespace durv::desktop {

// Creates new command objects on each call and hands their ownership to the caller through the
// returned vector, whose element order follows the push_back lines below.
std::vector<std::unique_ptr<ICommand>> moreDesktopCommands() {
    std::vector<std::unique_ptr<ICommand>> commands;
    commands.push_back(std::make_unique<clsDURVUpdate>());
    commands.push_back(std::make_unique<clsDailyValues>());
    commands.push_back(std::make_unique<clsContinuousValues>());
    return commands;
}

}  // namespace durv::desktop
