// The table of `durv`'s commands, the program's --help written from it, and the choice of the
// command a command line names.
#include "cli/command_table.h"

#include "cli/commands.h"
#include "cli/terminal_text.h"

namespace durv::cli {

// Turns the arguments of durv into an Invocation without running anything. Lookup, the command
// list in the help and the name suggestions all walk the one static vector built here, so a
// pointer to an entry stays valid while the program runs. The program's own options and the word
// "help" are handled first; after that the chosen entry's declaration drives the parser, and its
// read function turns the result into the options its handler expects.
const std::vector<CommandEntry>& commandTable() {
    static const std::vector<CommandEntry> all = {runCommand(),   layersCommand(), fieldsCommand(),
                                                  gagesCommand(), tableCommand(),  findGagesCommand(),
                                                  seriesCommand()};
    return all;
}

const CommandEntry* findCommand(const std::string& name) {
    for (const auto& c : commandTable())
        if (c.name() == name) return &c;
    return nullptr;
}

std::string programHelp() {
    std::string out = R"(Usage: durv COMMAND [options]
       durv COMMAND --help
       durv --help | -V | --version

Downloads the daily discharge of a map's stream gages from a data service into a time series
table of a personal geodatabase, and lists beforehand what a run would use and visit.

Commands:
)";
    for (const auto& c : commandTable()) {
        std::string line = "  " + c.name();
        // Pads to 14 characters: a three-letter name makes 5 with its indent and gets 9 spaces,
        // and a name too long for the column still gets one.
        line += std::string(line.size() < 14 ? 14 - line.size() : 1, ' ');
        out += line + c.declaration().summary + "\n";
    }
    out += R"(
Options:
  -h, --help           print this help and exit
  -V, --version        print the version of durv and of the GDAL, SQLite and Qt it
                       runs on

Run 'durv COMMAND --help' for a command's options.
)";
    return out;
}

Invocation parseCommandLine(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("a command is required (see durv --help)");
    const std::string& name = args[0];
    Invocation invocation;
    if (name == "--help" || name == "-h") {
        invocation.help = programHelp();
        return invocation;
    }
    if (name == "--version" || name == "-V") {  // -V as GDAL's utilities take it
        invocation.version = true;
        return invocation;
    }
    if (name == "help") {
        if (args.size() < 2) {
            invocation.help = programHelp();
            return invocation;
        }
        // An unknown word after "help" leaves this block and ends in the same error as an unknown
        // command.
        if (const auto* command = findCommand(args[1])) {
            invocation.help = options::helpText("durv", command->declaration());
            return invocation;
        }
    }
    // args[1] exists whenever the name is "help" here, because the case without it has returned
    // above.
    const auto* command = findCommand(name == "help" ? args[1] : name);
    if (!command) {
        const std::string& given = name == "help" ? args[1] : name;
        std::vector<std::string> names;
        for (const auto& c : commandTable()) names.push_back(c.name());
        std::string message = given.rfind("-", 0) == 0 ? "unknown option " + given + "; a command comes first"
                                                        : "unknown command \"" + given + "\"";
        // Leading dashes are dropped so that "--layers" can be compared with the command names. An
        // argument of dashes alone is kept whole, since substr would throw on npos.
        const std::string bare = given.substr(given.find_first_not_of('-') == std::string::npos ? 0 : given.find_first_not_of('-'));
        if (const auto close = options::closestName(bare, names); !close.empty()) message += "; did you mean \"" + close + "\"?";
        throw UsageError(message + " (see durv --help)");
    }
    const auto parsed = options::parse("durv " + command->name(), command->declaration(), {args.begin() + 1, args.end()});
    // Comes before read, so that a check there cannot stop a user who only asked for help.
    if (parsed.helpAsked()) {
        invocation.help = options::helpText("durv", command->declaration());
        return invocation;
    }
    invocation.command = command;
    invocation.options = command->read(parsed);
    return invocation;
}

void printUsageProblem(std::ostream& err, const std::string& message) {
    // The message may quote the user's arguments, so control characters are escaped before they
    // reach the terminal.
    err << "durv: " << escapeControls(message) << "\n"
        << "Run 'durv --help' for the options.\n";
}

}  // namespace durv::cli
