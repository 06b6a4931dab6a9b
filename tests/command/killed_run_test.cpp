// The promise of a gage line that says "written": a durv program killed right after it keeps
// every row of that gage, the file stays intact, and a killed run's file takes a new run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "support/temp_dir.h"
#include "support/test_service.h"

namespace durv::test {
namespace {

constexpr int kDays = 400;

std::string querySingle(const std::string& gdb, const std::string& sqlText) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(gdb.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), sqlText.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return sqlite3_errmsg(db.get());
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owner(stmt, sqlite3_finalize);
    if (sqlite3_step(stmt) != SQLITE_ROW) return {};
    const auto* text = sqlite3_column_text(stmt, 0);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// A durv program whose stderr is read line by line.
class DurvProcess {
public:
    explicit DurvProcess(const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        std::vector<char*> argv{const_cast<char*>(DURV_PROGRAM)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        const int spawned = posix_spawn(&pid_, DURV_PROGRAM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        err_ = fds[0];
        if (spawned != 0) throw std::runtime_error("cannot start durv");
    }
    ~DurvProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(err_);
    }
    // The next line of stderr; empty at its end.
    std::string nextLine() {
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            char chunk[4096];
            const ssize_t n = ::read(err_, chunk, sizeof chunk);
            if (n <= 0) return std::exchange(buffer_, {});
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int err_ = -1;
    std::string buffer_;
};

TEST(KilledRun, AGageWhoseLineSaysWrittenKeepsItsRows) {
    TempDir tmp;
    const auto pages = tmp.path() / "pages";
    std::filesystem::create_directories(pages);
    std::vector<GageRow> gages;
    for (int g = 0; g < 12; ++g) {
        const std::string site = std::to_string(20000000 + g);
        writePage(pages, site, kDays);
        gages.push_back({site, g + 1});
    }
    const std::string map = tmp.file("gages.gpkg");
    writeGageLayer(map, gages);
    TestService service(pages);
    // Slow enough that the kill falls between two gages, never after the run.
    service.setDelay(std::chrono::milliseconds(150));
    const std::string gdb = tmp.file("Killed.mdb");
    const std::vector<std::string> args{"run", "--map", map, "--gdb", gdb, "--table", "TS",
                                        "--from", "1/1/2000", "--to", "12/31/2001", "--service", service.baseUrl()};
    for (const int written : {1, 3}) {
        DurvProcess durv(args);
        int seen = 0;
        for (std::string line = durv.nextLine(); !line.empty(); line = durv.nextLine())
            if (line.find(": written, ") != std::string::npos && ++seen == written) break;
        ASSERT_EQ(seen, written);
        durv.kill();
        EXPECT_EQ(querySingle(gdb, "PRAGMA integrity_check"), "ok");
        // Every gage that was written is there whole, once per run that wrote it.
        const std::string perGage = querySingle(gdb, "SELECT group_concat(n) FROM (SELECT count(*) AS n FROM TS "
                                                     "GROUP BY FeatureID ORDER BY FeatureID)");
        EXPECT_FALSE(perGage.empty());
        const long long total = countRows(gdb, "TS");
        EXPECT_GE(total, static_cast<long long>(written) * kDays) << perGage;
        EXPECT_EQ(total % kDays, 0) << perGage;  // no gage cut short: a gage is committed whole
    }
    // The killed file takes a whole new run, which appends.
    service.setDelay(std::chrono::milliseconds(0));
    const long long before = countRows(gdb, "TS");
    DurvProcess durv(args);
    while (!durv.nextLine().empty()) {
    }
    EXPECT_EQ(durv.wait(), 0);
    EXPECT_EQ(countRows(gdb, "TS"), before + 12LL * kDays);
    EXPECT_EQ(querySingle(gdb, "PRAGMA integrity_check"), "ok");
}

// The write-ahead log lasts as long as the run: the file it leaves is an ordinary
// rollback-journal GeoPackage with no log beside it.
TEST(KilledRun, ACompletedRunLeavesNoWriteAheadLog) {
    TempDir tmp;
    const auto pages = tmp.path() / "pages";
    std::filesystem::create_directories(pages);
    writePage(pages, "01646500", 30);
    const std::string map = tmp.file("gages.gpkg");
    writeGageLayer(map, {{std::string("01646500"), 1}});
    TestService service(pages);
    const std::string gdb = tmp.file("Plain.mdb");
    DurvProcess durv({"run", "--map", map, "--gdb", gdb, "--table", "TS", "--from", "1/1/2000", "--to",
                      "12/31/2001", "--service", service.baseUrl()});
    while (!durv.nextLine().empty()) {
    }
    EXPECT_EQ(durv.wait(), 0);
    EXPECT_EQ(countRows(gdb, "TS"), 30);
    EXPECT_EQ(querySingle(gdb, "PRAGMA journal_mode"), "delete");
    EXPECT_FALSE(std::filesystem::exists(gdb + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(gdb + "-shm"));
}

}  // namespace
}  // namespace durv::test
