// durv: the command line program. Parses the command line, runs it, and alone turns the
// run's outcome and any exception into the exit status.
#include <QCoreApplication>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/run_options.h"
#include "cli/run_program.h"
#include "cli/terminal_text.h"
#include "gis/error.h"

namespace {

// The exit statuses of `durv`.
enum ExitStatus : int {
    kExitSuccess = 0,    // the report "Data Processed Successfully", --help, --version
    kExitFailure = 1,    // the run ended without a report (cancel, error report, table error), or failed
    kExitUsage = 2,      // wrong usage, or an option a dialog does not accept
    kExitWarning = 3,    // the warning report: some gages failed
    kExitNoRecords = 4,  // the report "No time series records created"
};

int exitStatusFor(durv::cli::RunOutcome outcome) {
    using durv::cli::RunOutcome;
    switch (outcome) {
        case RunOutcome::Success: return kExitSuccess;
        case RunOutcome::Warning: return kExitWarning;
        case RunOutcome::NoRecords: return kExitNoRecords;
        case RunOutcome::NoReport: return kExitFailure;
        case RunOutcome::Refused: return kExitUsage;
    }
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace durv::cli;
    const std::vector<std::string> arguments(argv + 1, argv + argc);  // before Qt sees them
    // The event loop of the download window and the scripted user's waits.
    QCoreApplication app(argc, argv);
    try {
        const Invocation invocation = parseCommandLine(arguments);
        switch (invocation.action) {
            case Action::Help: std::cout << usageText(); return kExitSuccess;
            case Action::Version: std::cout << "durv " << DURV_VERSION << "\n"; return kExitSuccess;
            case Action::Run: return exitStatusFor(RunProgram(invocation.run).run(std::cout, std::cerr));
        }
    } catch (const UsageError& e) {
        std::cerr << "durv: " << escapeControls(e.what()) << "\n"
                  << "Run 'durv --help' for the options.\n";
        return kExitUsage;
    } catch (const durv::HostError& e) {
        std::cerr << "durv: " << escapeControls(e.description()) << "\n";
    } catch (const std::exception& e) {
        std::cerr << "durv: " << escapeControls(e.what()) << "\n";
    }
    return kExitFailure;
}
