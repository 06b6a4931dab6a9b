// The commands the desktop shows beside "Get DURV Data" on the menu and toolbar of their
// category (DURV), in their order there. A new command is an ICommand and one line in
// desktop_commands.cpp.
#pragma once

#include <memory>
#include <vector>

#include "command/icommand.h"

namespace durv::desktop {

std::vector<std::unique_ptr<ICommand>> moreDesktopCommands();

}  // namespace durv::desktop
