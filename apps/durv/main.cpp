// durv: the command line program. Parses the command line and runs the command it names from
// the command table; alone turns a failure that escapes the command into the exit status.
#include <QCoreApplication>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/terminal_text.h"
#include "gis/error.h"
#include "options/command_line.h"

int main(int argc, char** argv) {
    using namespace durv::cli;
    const std::vector<std::string> arguments(argv + 1, argv + argc);  // before Qt sees them
    // The event loop of the download window and the scripted user's waits.
    QCoreApplication app(argc, argv);
    try {
        const Invocation invocation = parseCommandLine(arguments);
        if (!invocation.help.empty()) {
            std::cout << invocation.help;
            return kExitSuccess;
        }
        if (invocation.version) {
            std::cout << "durv " << DURV_VERSION << "\n" << durv::options::libraryVersions() << "\n";
            return kExitSuccess;
        }
        return invocation.run(std::cout, std::cerr);
    } catch (const UsageError& e) {
        printUsageProblem(std::cerr, e.what());
        return kExitUsage;
    } catch (const durv::HostError& e) {
        std::cerr << "durv: " << escapeControls(e.description()) << "\n";
    } catch (const std::exception& e) {
        std::cerr << "durv: " << escapeControls(e.what()) << "\n";
    }
    return kExitFailure;
}
