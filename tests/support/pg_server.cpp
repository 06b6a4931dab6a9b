// The tests' PostgreSQL server.
#include "support/pg_server.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "support/temp_dir.h"

extern char** environ;

namespace durv::test {

namespace {

const std::string kBinDir = DURV_PG_BINDIR;

bool runningAsRoot() { return ::geteuid() == 0; }

// The server's programs run as "postgres" when we are root.
std::vector<std::string> asServerUser(std::vector<std::string> argv) {
    if (!runningAsRoot()) return argv;
    argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
    return argv;
}

}  // namespace

ProgramOutput runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    ProgramOutput result;
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        result.output = argv[0] + ": " + std::strerror(spawned);
        return result;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

PgServer::PgServer(bool durable) {
    // A short path of our own: the socket's path must stay under about 100 characters.
    std::string pattern = "/tmp/durv-pg-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create the server's folder");
    dir_ = pattern;
    data_ = dir_ / "data";
    if (runningAsRoot()) {
        const passwd* user = ::getpwnam("postgres");
        if (!user) throw std::runtime_error("the user postgres (of Debian's postgresql package) does not exist");
        if (::chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("cannot give the server's folder to the user postgres");
    }
    const ProgramOutput init = runProgram(asServerUser({kBinDir + "/initdb", "-D", data_.string(), "-A", "trust", "-U",
                                                        "postgres", "-E", "UTF8", "--locale=C", "--no-sync"}));
    if (init.status != 0) throw std::runtime_error("initdb failed:\n" + init.output);
    // No TCP: the server listens on its socket in our folder only.
    std::string options = "-c listen_addresses='' -k " + dir_.string();
    if (!durable) options += " -c fsync=off";
    const ProgramOutput start = runProgram(asServerUser(
        {kBinDir + "/pg_ctl", "-D", data_.string(), "-l", (dir_ / "server.log").string(), "-w", "-o", options, "start"}));
    if (start.status != 0)
        throw std::runtime_error("the PostgreSQL server did not start:\n" + start.output + "\nserver log:\n" + log());
    running_ = true;
}

PgServer::~PgServer() {
    if (running_)
        runProgram(asServerUser({kBinDir + "/pg_ctl", "-D", data_.string(), "-m", "immediate", "-w", "stop"}));
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string PgServer::connection(const std::string& database) const {
    return "PG:dbname=" + database + " host=" + dir_.string() + " user=postgres";
}

void PgServer::createDatabase(const std::string& name) const { sql("postgres", "CREATE DATABASE \"" + name + "\""); }

std::string PgServer::sql(const std::string& database, const std::string& statements) const {
    const ProgramOutput out = runProgram({kBinDir + "/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h",
                                          dir_.string(), "-U", "postgres", "-d", database, "-c", statements});
    if (out.status != 0) throw std::runtime_error("psql failed on " + statements + ":\n" + out.output);
    return out.output;
}

void PgServer::requireFirst(const std::string& hbaLine) const {
    const auto hba = data_ / "pg_hba.conf";
    const std::string rules = readFile(hba);
    std::ofstream(hba, std::ios::binary | std::ios::trunc) << hbaLine << '\n' << rules;
    sql("postgres", "SELECT pg_reload_conf()");
}

std::string PgServer::log() const { return readFile(dir_ / "server.log"); }

PgServer& pgServer() {
    static PgServer server;
    return server;
}

}  // namespace durv::test
