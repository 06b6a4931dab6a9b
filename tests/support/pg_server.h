// A PostgreSQL server of Debian's package for the tests: initdb into a temporary folder and
// pg_ctl start, listening on a Unix socket in that folder only (no TCP at all). When the tests
// run as root (as CI does), the server runs as the unprivileged user "postgres" that the
// package creates, through runuser, since initdb refuses root. A server that does not start
// is an error with the server's log, never a skipped test.
#pragma once

#include <filesystem>
#include <string>

namespace durv::test {

class PgServer {
public:
    // Throws std::runtime_error with initdb's output or the server's log. `durable`: commits
    // wait for the disk as a server's do by default (benchmarks); tests skip that (fsync=off).
    explicit PgServer(bool durable = false);
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    const std::filesystem::path& socketDir() const { return dir_; }
    // GDAL's form: "PG:dbname=<database> host=<socket folder> user=postgres".
    std::string connection(const std::string& database) const;
    // A new, empty database.
    void createDatabase(const std::string& name) const;
    // psql -c for each statement, unaligned and without headers; throws with psql's words
    // when a statement fails.
    std::string sql(const std::string& database, const std::string& statements) const;
    // Puts an authentication rule before the others (pg_hba.conf) and reloads the server.
    void requireFirst(const std::string& hbaLine) const;
    // The server's log so far.
    std::string log() const;

private:
    std::filesystem::path dir_;
    std::filesystem::path data_;
    bool running_ = false;
};

// The process's one test server, started at the first call, stopped at exit.
PgServer& pgServer();

}  // namespace durv::test
