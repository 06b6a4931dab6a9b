// The tests' PostgreSQL server.
#include "support/pg_server.h"

#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace durv::test {

namespace {

// Runs a private PostgreSQL server for as long as a PgServer object lives. The constructor makes a
// folder, fills its data directory with initdb and starts the server; the destructor stops it and
// deletes the folder. The server's own programs go through asServerUser, since they must not run
// as root, while psql runs as the calling user and connects over the socket in the folder. The
// other methods need a running server, apart from connection and log, which only build a string or
// read a file.
const std::string kBinDir = DURV_PG_BINDIR;

bool runningAsRoot() { return ::geteuid() == 0; }

// The server's programs run as "postgres" when we are root.
std::vector<std::string> asServerUser(std::vector<std::string> argv) {
    // As root, {initdb, -D, x} becomes {runuser, -u, postgres, --, initdb, -D, x}; the "--" keeps
    // runuser from reading -D as an option of its own.
    if (!runningAsRoot()) return argv;
    argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
    return argv;
}

// What the program wrote, both streams.
std::string said(const ProgramResult& result) { return result.out + result.err; }

}  // namespace

PgServer::PgServer(bool durable) {
    // A short path of our own: the socket's path must stay under about 100 characters.
    std::string pattern = "/tmp/durv-pg-XXXXXX";
    // mkdtemp writes the chosen name over the X's in the string itself, so `pattern` is the real
    // path afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create the server's folder");
    dir_ = pattern;
    data_ = dir_ / "data";
    if (runningAsRoot()) {
        const passwd* user = ::getpwnam("postgres");
        if (!user) throw std::runtime_error("the user postgres (of Debian's postgresql package) does not exist");
        // mkdtemp's folder is open to its owner only, so without the change of owner the user
        // postgres could not create the data directory in it.
        if (::chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("cannot give the server's folder to the user postgres");
    }
    const ProgramResult init = runProgram(asServerUser({kBinDir + "/initdb", "-D", data_.string(), "-A", "trust", "-U",
                                                        "postgres", "-E", "UTF8", "--locale=C", "--no-sync"}));
    if (init.exitStatus != 0) throw std::runtime_error("initdb failed:\n" + said(init));
    // No TCP: the server listens on its socket in our folder only.
    std::string options = "-c listen_addresses='' -k " + dir_.string();
    if (!durable) options += " -c fsync=off";
    // With -w pg_ctl returns only once the server accepts connections or has failed, so queries
    // can follow at once.
    const ProgramResult start = runProgram(asServerUser(
        {kBinDir + "/pg_ctl", "-D", data_.string(), "-l", (dir_ / "server.log").string(), "-w", "-o", options, "start"}));
    if (start.exitStatus != 0)
        throw std::runtime_error("the PostgreSQL server did not start:\n" + said(start) + "\nserver log:\n" + log());
    running_ = true;
}

PgServer::~PgServer() {
    // Immediate mode skips the orderly shutdown, which costs nothing here because the data is
    // deleted next. The wait keeps the server from writing into a folder being removed.
    if (running_)
        runProgram(asServerUser({kBinDir + "/pg_ctl", "-D", data_.string(), "-m", "immediate", "-w", "stop"}));
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string PgServer::connection(const std::string& database) const {
    return "PG:dbname=" + database + " host=" + dir_.string() + " user=postgres";
}

// The quotes keep the name's case: without them PostgreSQL would fold MyDb to mydb.
void PgServer::createDatabase(const std::string& name) const { sql("postgres", "CREATE DATABASE \"" + name + "\""); }

std::string PgServer::sql(const std::string& database, const std::string& statements) const {
    // -X skips the user's psqlrc, which could change the output; -A and -t leave bare values, one
    // row a line.
    const ProgramResult out = runProgram({kBinDir + "/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h",
                                          dir_.string(), "-U", "postgres", "-d", database, "-c", statements});
    if (out.exitStatus != 0) throw std::runtime_error("psql failed on " + statements + ":\n" + said(out));
    return out.out;
}

void PgServer::requireFirst(const std::string& hbaLine) const {
    const auto hba = data_ / "pg_hba.conf";
    const std::string rules = readFile(hba);
    // PostgreSQL takes the first rule that matches, so a line added at the end could be hidden by
    // initdb's rules. The old rules are read before the file is truncated, and the temporary
    // stream closes at the end of this statement, before the reload.
    std::ofstream(hba, std::ios::binary | std::ios::trunc) << hbaLine << '\n' << rules;
    sql("postgres", "SELECT pg_reload_conf()");
}

std::string PgServer::log() const { return readFile(dir_ / "server.log"); }

PgServer& pgServer() {
    // Built at the first call; if the constructor throws, the next call tries again.
    static PgServer server;
    return server;
}

}  // namespace durv::test
