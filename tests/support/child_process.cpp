// Starting a program with posix_spawn and reading its two output streams with poll.
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

// Starts a program with pipes on its three standard streams and gathers what it writes by polling
// the two read ends. The constructor hands over the input and closes that pipe; from then on pump
// moves waiting bytes into result_, and errSoFar, waitForErr and wait all read through it. A
// descriptor of -1 means that stream has ended. done_ means the process has been reaped, after
// which its pid is no longer signalled or waited for.
extern char** environ;

namespace durv::test {

namespace {

std::vector<std::string> environmentFor(const ProgramOptions& options) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Removals come before additions, so a name given in both lists ends up set. The map holds one
    // value per name, so an added variable replaces the inherited one instead of standing beside
    // it.
    for (const auto& name : options.unsetEnvironment) env.erase(name);
    for (const auto& [name, value] : options.environment) env[name] = value;
    std::vector<std::string> out;
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

// The pointers look into texts, which must outlive the result and stay unchanged; the null at the
// end is the end mark that argv and envp need.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const ProgramOptions& options) {
    if (args.empty()) throw std::invalid_argument("ChildProcess: no program");
    int outPipe[2], errPipe[2], inPipe[2];
    // O_CLOEXEC keeps these descriptors out of the started program; the copies that dup2 puts on
    // 0, 1 and 2 lose the flag and stay open there.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 || ::pipe2(inPipe, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    if (!options.workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
    auto argTexts = args;
    auto envTexts = environmentFor(options);
    auto argv = pointers(argTexts);
    auto envp = pointers(envTexts);
    const int rc = ::posix_spawnp(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent now lets go of the program's ends: while it held a write end itself, reading that
    // stream would never come to end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ::close(inPipe[0]);
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    // posix_spawnp returns the error number, so the message is made from rc and not from errno.
    if (rc != 0) {
        ::close(inPipe[1]);
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    }
    // Small inputs fit the pipe's buffer; the tests give no more than that.
    if (!options.input.empty()) {
        [[maybe_unused]] const auto written = ::write(inPipe[1], options.input.data(), options.input.size());
    }
    ::close(inPipe[1]);
    ::fcntl(outFd_, F_SETFL, O_NONBLOCK);
    ::fcntl(errFd_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    // The waitpid after the kill reaps the process, so no zombie is left behind.
    if (!done_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) ::close(outFd_);
    if (errFd_ >= 0) ::close(errFd_);
}

void ChildProcess::signal(int number) const {
    if (!done_) ::kill(pid_, number);
}

void ChildProcess::pump(int timeoutMs) {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) return;
    char buffer[65536];
    std::string* targets[2] = {&result_.out, &result_.err};
    int* descriptors[2] = {&outFd_, &errFd_};
    for (int i = 0; i < 2; ++i) {
        // POLLHUP counts as ready because a closed, empty pipe may report nothing else, and only
        // the read that returns 0 retires the descriptor.
        if (*descriptors[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        for (;;) {
            // Both descriptors are non-blocking, so a drained pipe gives -1 and ends the loop with
            // the stream still open.
            const auto n = ::read(*descriptors[i], buffer, sizeof buffer);
            if (n > 0) {
                targets[i]->append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) {  // the program closed it
                ::close(*descriptors[i]);
                *descriptors[i] = -1;
            }
            break;
        }
    }
}

const std::string& ChildProcess::errSoFar() {
    if (errFd_ >= 0 || outFd_ >= 0) pump(0);
    return result_.err;
}

bool ChildProcess::waitForErr(const std::function<bool(const std::string& err)>& ready,
                              std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Text already collected is tested first, so it can satisfy ready even after both streams have
    // closed.
    while (!ready(result_.err)) {
        if (outFd_ < 0 && errFd_ < 0) return false;
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Waiting in slices of at most 100 ms brings the loop back to the deadline while the
        // program is silent.
        pump(100);
    }
    return true;
}

ProgramResult ChildProcess::wait(std::chrono::milliseconds limit) {
    if (done_) return result_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (outFd_ >= 0 || errFd_ >= 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            break;
        }
        // A closed stream polls as -1 and is skipped by poll.
        pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        if (::poll(fds, 2, 100) > 0) pump(0);
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    done_ = true;
    // A program ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    result_.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result_;
}

ProgramResult runProgram(const std::vector<std::string>& args, const ProgramOptions& options) {
    ChildProcess child(args, options);
    return child.wait();
}

}  // namespace durv::test
