// The built durv program, started as a process: what main makes of each outcome, as exit
// status, stdout and stderr.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_fixture.h"

// Starts the built durv as a child process and checks what a caller sees: exit status, stdout and
// stderr. runDurv collects both streams through pipes until they close or a minute has passed,
// then reaps the child and returns a Finished. The fixture sets up a gage layer in which two gages
// have data and a third has none, so the same arguments give a partial failure, or a full success
// once a selection drops the third. The last test uses runDurv's callback to interrupt a run at a
// known point.
extern char** environ;

namespace durv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

struct Finished {
    int status = -1;  // the exit status; -1 when the program did not exit by itself
    std::string out, err;
};

// Runs durv with the arguments; `onErr` sees stderr as it grows and may signal the program.
Finished runDurv(const std::vector<std::string>& args,
                 const std::function<void(const std::string& err, pid_t pid)>& onErr = {}) {
    // Close-on-exec keeps these descriptors out of durv. The copies dup2 makes on 1 and 2 lack the
    // flag, so they are the only pipe ends the child holds.
    std::array<int, 2> out{}, err{};
    if (::pipe2(out.data(), O_CLOEXEC) != 0 || ::pipe2(err.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // posix_spawn wants non-const pointers and a null at the end. The pointers lead into args,
    // which must outlive the call.
    std::vector<char*> argv{const_cast<char*>(DURV_PROGRAM)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, DURV_PROGRAM, &actions, nullptr, argv.data(), environ);
    // The parent's write ends are closed next. If they stayed open, the reads below would never
    // reach end of file and each run would last until the deadline.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) throw std::runtime_error("cannot start durv");

    Finished result;
    std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        // The 200 ms timeout lets the loop check the deadline even when durv prints nothing.
        if (::poll(fds.data(), fds.size(), 200) < 0) break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A finished stream has fd -1, which poll skips. POLLHUP counts too, because a closed
            // pipe with nothing left to read may report only that, and the read then returns 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char chunk[4096];
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? result.out : result.err).append(chunk, static_cast<std::size_t>(n));
            // Passes all of stderr so far, so a line split over two reads is still found. The
            // callback can therefore see the same text again.
            if (i == 1 && onErr) onErr(result.err, pid);
        }
    }
    for (const auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    if (open > 0) ::kill(pid, SIGKILL);  // it hung: the test fails on the status
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal, SIGKILL above included, keeps the -1.
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

class Program : public RunTest {
protected:
    Program() {
        // 01699999 gets a place in the layer but no page, which makes it the gage that fails.
        for (const char* site : {"01646500", "01638500"}) writePage(pages(), site, 3);
        writeGageLayer(options.map, {{std::string("01646500"), 2001}, {std::string("01638500"), 2002},
                                     {std::string("01699999"), 2003}});
    }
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
        // The match covers the whole text, so "" demands an empty stdout.
        const char* out;  // a regular expression of the whole stdout
        // "" is found in any text, so the help case leaves stderr unchecked.
        const char* err;  // a part of stderr
    };
    const auto withRun = [this](std::vector<std::string> more) {
        auto args = runArguments();
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // HydroID <= 2002 leaves out gage 2003, the one without data. The other two have 3 rows each,
    // hence 6 rows and status 0.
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
        const Finished run = runDurv(c.args);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
        EXPECT_THAT(run.out, MatchesRegex(c.out)) << c.name;
        EXPECT_THAT(run.err, HasSubstr(c.err)) << c.name;
    }
}

TEST_F(Program, CtrlCEndsTheRunWithStatusOneAndKeepsTheRowsWritten) {
    // With a page of its own the third gage can't fail for lack of data, so the run is still busy
    // with it when the signal comes.
    writePage(pages(), "01699999", 3);
    service->setFault(ServiceFault::Stall, "01699999");  // the third page never completes
    bool pressed = false;
    const Finished run = runDurv(runArguments(), [&](const std::string& err, pid_t pid) {
        // The flag sends a single SIGINT, though the line stays in err for later calls.
        if (!pressed && err.find("gage 2/3 01638500: written") != std::string::npos) {
            pressed = true;
            ::kill(pid, SIGINT);
        }
    });
    EXPECT_TRUE(pressed) << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(run.err, HasSubstr("durv: the run was cancelled (Ctrl-C); the rows written before stay in the "
                                   "table \"DailyFlow\"\n"));
    // Two gages finished before the signal, 3 rows each.
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 6);
    service->reset();
}

}  // namespace
}  // namespace durv::test
