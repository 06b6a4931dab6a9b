// The commands of `durv`, one entry each: its declaration (name, synopsis, description and
// options: what the parser reads and --help, the manual page and the completion show) and its
// handler. main only parses the command line and runs the entry it names.
//
// To add a command: write cli/<name>_command.cpp with a function <name>Command() (declared in
// cli/commands.h) returning CommandEntry::make(declaration, read, handle), where read turns the
// parsed arguments into the command's options struct (throwing UsageError) and handle opens
// what the command works on and does it; then add it to the list in command_table.cpp and the
// file to apps/durv/CMakeLists.txt. Nothing else names the command.
#pragma once

#include <any>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "options/command_line.h"

namespace durv::cli {

// Wrong usage: the message says what is wrong and names the option.
using UsageError = options::UsageError;

// The exit statuses of `durv`.
enum ExitStatus : int {
    kExitSuccess = 0,    // the report "Data Processed Successfully", a listing, --help, --version
    kExitFailure = 1,    // the run ended without a report (cancel, error report, table error), or failed
    kExitUsage = 2,      // wrong usage, or an option a dialog does not accept
    kExitWarning = 3,    // the warning report: some gages failed
    kExitNoRecords = 4,  // the report "No time series records created"
};

class CommandEntry {
public:
    // `read` takes the parsed command line and gives the command's options (throws
    // UsageError); `handle` runs the command on them, writing its output to `out` and its
    // messages to `err`, and returns the exit status.
    template <class Options>
    static CommandEntry make(options::Command declaration, Options (*read)(const options::Arguments&),
                             int (*handle)(const Options&, std::ostream& out, std::ostream& err)) {
        CommandEntry entry;
        entry.declaration_ = std::move(declaration);
        entry.read_ = [read](const options::Arguments& arguments) { return std::any(read(arguments)); };
        entry.handle_ = [handle](const std::any& options, std::ostream& out, std::ostream& err) {
            return handle(std::any_cast<const Options&>(options), out, err);
        };
        return entry;
    }

    const options::Command& declaration() const { return declaration_; }
    const std::string& name() const { return declaration_.name; }
    std::any read(const options::Arguments& arguments) const { return read_(arguments); }
    int handle(const std::any& options, std::ostream& out, std::ostream& err) const {
        return handle_(options, out, err);
    }

private:
    options::Command declaration_;
    std::function<std::any(const options::Arguments&)> read_;
    std::function<int(const std::any&, std::ostream&, std::ostream&)> handle_;
};

// Every command, in the order --help lists them.
const std::vector<CommandEntry>& commandTable();
// The command of that name, or null.
const CommandEntry* findCommand(const std::string& name);
// The text of `durv --help`: the commands and the program's own options.
std::string programHelp();

// What a command line asks for: help, the version, or a command with its options.
struct Invocation {
    std::string help;      // when help was asked: the text to print
    bool version = false;  // --version
    const CommandEntry* command = nullptr;  // otherwise: the command to run
    std::any options;                       // and its options, as its entry read them

    // The command's options when they are of that type, else null.
    template <class Options>
    const Options* optionsOf() const {
        return std::any_cast<Options>(&options);
    }
    int run(std::ostream& out, std::ostream& err) const { return command->handle(options, out, err); }
};

// The arguments after the program name. Throws UsageError. Reads only the arguments: no file
// is opened and nothing is asked of the network.
Invocation parseCommandLine(const std::vector<std::string>& args);

// A usage problem as durv says it on stderr, with the hint to --help.
void printUsageProblem(std::ostream& err, const std::string& message);

}  // namespace durv::cli
