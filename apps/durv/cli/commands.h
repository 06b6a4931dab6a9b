// The commands of `durv` and their options, declared once for the parser and for --help.
#pragma once

#include <string>
#include <vector>

#include "options/command_line.h"

namespace durv::cli {

// run, layers, fields, gages, table, in the order --help lists them.
const std::vector<options::Command>& commands();
// The command of that name, or null.
const options::Command* findCommand(const std::string& name);
// The text of `durv --help`: the commands and the program's own options.
std::string programHelp();

}  // namespace durv::cli
