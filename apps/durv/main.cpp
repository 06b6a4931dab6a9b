// durv: the command line program. Parses the command line, runs the command, and alone turns
// the outcome and any exception into the exit status (and, for --report-json, into the
// report's exitStatus).
#include <QCoreApplication>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/listings.h"
#include "cli/run_options.h"
#include "cli/run_program.h"
#include "cli/run_record.h"
#include "cli/terminal_text.h"
#include "gis/error.h"
#include "options/command_line.h"

namespace {

// The exit statuses of `durv`.
enum ExitStatus : int {
    kExitSuccess = 0,    // the report "Data Processed Successfully", a listing, --help, --version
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

void usageProblem(const std::string& message) {
    std::cerr << "durv: " << durv::cli::escapeControls(message) << "\n"
              << "Run 'durv --help' for the options.\n";
}

// `durv run`, with its record written for --report-json whatever the outcome.
int runCommand(const durv::cli::RunOptions& options) {
    using namespace durv::cli;
    RunProgram program(options);
    int status = kExitFailure;
    try {
        status = exitStatusFor(program.run(std::cout, std::cerr));
    } catch (const UsageError& e) {
        usageProblem(e.what());
        program.record().problem = e.what();
        status = kExitUsage;
    } catch (const durv::HostError& e) {
        std::cerr << "durv: " << durv::cli::escapeControls(e.description()) << "\n";
        program.record().problem = e.description();
    } catch (const std::exception& e) {
        std::cerr << "durv: " << durv::cli::escapeControls(e.what()) << "\n";
        program.record().problem = e.what();
    }
    if (options.reportJson) {
        try {
            writeRunRecord(*options.reportJson, runRecordJson(program.record(), options, status, DURV_VERSION));
        } catch (const std::exception& e) {
            std::cerr << "durv: --report-json: " << durv::cli::escapeControls(e.what()) << "\n";
            if (status == kExitSuccess) status = kExitFailure;
        }
    }
    return status;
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
            case Action::Help: std::cout << invocation.help; return kExitSuccess;
            case Action::Version:
                std::cout << "durv " << DURV_VERSION << "\n" << durv::options::libraryVersions() << "\n";
                return kExitSuccess;
            case Action::Run: return runCommand(invocation.run);
            case Action::Layers: listLayers(invocation.listing, std::cout); return kExitSuccess;
            case Action::Fields: listFields(invocation.listing, std::cout); return kExitSuccess;
            case Action::Gages: listGages(invocation.listing, std::cout); return kExitSuccess;
            case Action::Table: summariseTable(invocation.listing, std::cout); return kExitSuccess;
        }
    } catch (const UsageError& e) {
        usageProblem(e.what());
        return kExitUsage;
    } catch (const durv::HostError& e) {
        std::cerr << "durv: " << escapeControls(e.description()) << "\n";
    } catch (const std::exception& e) {
        std::cerr << "durv: " << escapeControls(e.what()) << "\n";
    }
    return kExitFailure;
}
