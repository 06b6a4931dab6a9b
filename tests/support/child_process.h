// A program started by a test as its own process, with its standard output and error captured
// and, optionally, extra environment variables and a working folder. For the tests that run
// the built programs as a user's shell does.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace durv::test {

struct ProgramResult {
    int exitStatus = -1;  // the exit status; 128 + N when ended by signal N
    std::string out, err;
};

struct ProgramOptions {
    std::map<std::string, std::string> environment;  // added to (or replacing in) the test's own
    std::vector<std::string> unsetEnvironment;        // removed from it
    std::filesystem::path workingDir;                 // empty: the test's own
    std::string input;                                // written to its stdin, which is then closed
};

class ChildProcess {
public:
    // Starts `args[0]` (a path, or a name looked up in PATH) with the rest as its arguments.
    explicit ChildProcess(const std::vector<std::string>& args, const ProgramOptions& options = {});
    ~ChildProcess();  // kills a program still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int number) const;
    // What it wrote to stderr so far (reads what is waiting, without blocking).
    const std::string& errSoFar();
    // Reads both streams until what it wrote to stderr so far satisfies `ready`, it closes its
    // streams, or `limit` passes; whether `ready` was satisfied.
    bool waitForErr(const std::function<bool(const std::string& err)>& ready,
                    std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Waits for the end, reading both streams; kills it after `limit`.
    ProgramResult wait(std::chrono::milliseconds limit = std::chrono::seconds(120));

private:
    void pump(int timeoutMs);

    pid_t pid_ = -1;
    int outFd_ = -1, errFd_ = -1;
    ProgramResult result_;
    bool done_ = false;
};

// Runs the program to its end.
ProgramResult runProgram(const std::vector<std::string>& args, const ProgramOptions& options = {});

}  // namespace durv::test
