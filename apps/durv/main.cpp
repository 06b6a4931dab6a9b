// durv: the command line program. Parses the command line, runs it, and alone turns the
// outcome and any exception into the exit status.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "command/cli/run_options.h"
#include "command/cli/run_program.h"
#include "gis/error.h"

int main(int argc, char** argv) {
    using namespace durv::cli;
    try {
        const Invocation invocation = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        switch (invocation.action) {
            case Action::Help: std::cout << usageText(); return kExitSuccess;
            case Action::Version: std::cout << "durv " << DURV_VERSION << "\n"; return kExitSuccess;
            case Action::Run: return RunProgram(invocation.run).run(std::cout, std::cerr);
        }
    } catch (const UsageError& e) {
        std::cerr << "durv: " << e.what() << "\n"
                  << "Run 'durv --help' for the options.\n";
        return kExitUsage;
    } catch (const durv::HostError& e) {
        std::cerr << "durv: " << e.description() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "durv: " << e.what() << "\n";
    }
    return kExitFailure;
}
