// The built durv program, started as a process: what main makes of each outcome, as exit
// status, stdout and stderr.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "run_fixture.h"
#include "support/child_process.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// Both tests run the program on one layer of three gages, of which only the first two have a page
// at the service, three days each. The table of cases uses the missing third page to get the
// warning outcome and selects that gage away to get success. The interrupt test supplies the page
// but stalls it, so the run is still under way when the signal comes.
class Program : public RunTest {
protected:
    Program() {
        for (const char* site : {"01646500", "01638500"}) writePage(pages(), site, 3);
        writeGageLayer(options.map, {{std::string("01646500"), 2001}, {std::string("01638500"), 2002},
                                     {std::string("01699999"), 2003}});
    }
    // Reads the service's address through the optional, so it must be set before this is called.
    std::vector<std::string> runArguments() const {
        return {"run",     "--map",  options.map, "--gdb",       options.gdb, "--table",
                "DailyFlow", "--from", "1/1/2000",  "--to",        "12/31/2000", "--service",
                *options.service};
    }
};

TEST_F(Program, ExitStatusAndOutputOfEachOutcome) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        // Since the whole text must match, "" demands an empty stdout.
        const char* out;  // a regular expression of the whole stdout
        // Here "" matches whatever was printed, so the help case leaves stderr unchecked.
        const char* err;  // a part of stderr
    };
    // Appends to a fresh copy of the shared arguments, so no case sees another's options.
    const auto withRun = [this](std::vector<std::string> more) {
        auto args = runArguments();
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const Case cases[] = {
        {"no command", {}, 2, "", "(see durv --help)\n"},
        {"unknown option", withRun({"--bogus"}), 2, "", "--bogus"},
        {"help", {"run", "--help"}, 0, "(.|\n)*--map(.|\n)*", ""},
        {"a map that does not open", {"run", "--map", tmp.file("none.durvmap"), "--gdb", options.gdb, "--table", "T",
                                      "--service", *options.service}, 2, "", "--map"},
        {"a gage fails: the warning report", runArguments(), 3,
         "Errors occurred downloading data for the following gages: \r\n01699999\r\n\r\n"
         "Data for 2 gages were downloaded successfully.\r\n",
         "gage 3/3 01699999: failed, the service sent no data for it in the period (unknown site or no record)\n"},
        {"every gage written", withRun({"--select", "HydroID <= 2002"}), 0,
         "6 rows created\r\nWeb time: [0-9]+ seconds\r\nTable Creation Time: [0-9]+ seconds\r\n",
         "gage 2/2 01638500: written, 3 rows\n"},
    };
    for (const Case& c : cases) {
        const ProgramResult run = runProgram(durvCommand(c.args));
        EXPECT_EQ(run.exitStatus, c.status) << c.name << "\n" << run.err;
        EXPECT_THAT(run.out, MatchesRegex(c.out)) << c.name;
        EXPECT_THAT(run.err, HasSubstr(c.err)) << c.name;
    }
}

TEST_F(Program, CtrlCEndsTheRunWithStatusOneAndKeepsTheRowsWritten) {
    // With a page of its own the third gage can't fail as unknown; only the stall keeps it from
    // finishing.
    writePage(pages(), "01699999", 3);
    service->setFault(ServiceFault::Stall, "01699999");  // the third page never completes
    ChildProcess child(durvCommand(runArguments()));
    const bool written = child.waitForErr(
        [](const std::string& err) { return err.find("gage 2/3 01638500: written") != std::string::npos; });
    // Signalling before the second gage's line could leave fewer rows than the count below
    // expects.
    if (written) child.signal(SIGINT);
    const ProgramResult run = child.wait();
    EXPECT_TRUE(written) << run.err;
    // Status 1 sets a cancelled run apart from refused arguments (2) and failed gages (3).
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(run.err, HasSubstr("durv: the run was cancelled (Ctrl-C); the rows written before stay in the "
                                   "table \"DailyFlow\"\n"));
    // Two finished gages of three days each give 6 rows; the stalled one adds none.
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 6);
    service->reset();
}

}  // namespace
}  // namespace durv::test
