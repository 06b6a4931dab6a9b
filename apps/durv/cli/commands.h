// The entries of `durv`'s command table, one function per command, each defined in its own
// cli/<name>_command.cpp.
#pragma once

#include "cli/command_table.h"

namespace durv::cli {

CommandEntry runCommand();     // durv run
CommandEntry layersCommand();  // durv layers
CommandEntry fieldsCommand();  // durv fields
CommandEntry gagesCommand();   // durv gages
CommandEntry tableCommand();   // durv table
CommandEntry findGagesCommand();  // durv find-gages
CommandEntry seriesCommand();     // durv series

}  // namespace durv::cli
