// The promise of a gage line that says "written": a durv program killed right after it keeps
// every row of that gage, the file stays intact, and a killed run's file takes a new run.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_service.h"

namespace durv::test {
namespace {

constexpr int kDays = 400;

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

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
        ChildProcess durv(durvCommand(args));
        ASSERT_TRUE(durv.waitForErr([&](const std::string& err) { return countOf(err, ": written, ") >= written; }))
            << durv.errSoFar();
        durv.signal(SIGKILL);
        durv.wait();
        EXPECT_EQ(queryValue(gdb, "PRAGMA integrity_check"), "ok");
        // Every gage that was written is there whole, once per run that wrote it.
        const std::string perGage = queryValue(gdb, "SELECT group_concat(n) FROM (SELECT count(*) AS n FROM TS "
                                                     "GROUP BY FeatureID ORDER BY FeatureID)");
        EXPECT_FALSE(perGage.empty());
        const long long total = countRows(gdb, "TS");
        EXPECT_GE(total, static_cast<long long>(written) * kDays) << perGage;
        EXPECT_EQ(total % kDays, 0) << perGage;  // no gage cut short: a gage is committed whole
    }
    // The killed file takes a whole new run, which appends.
    service.setDelay(std::chrono::milliseconds(0));
    const long long before = countRows(gdb, "TS");
    EXPECT_EQ(runProgram(durvCommand(args)).exitStatus, 0);
    EXPECT_EQ(countRows(gdb, "TS"), before + 12LL * kDays);
    EXPECT_EQ(queryValue(gdb, "PRAGMA integrity_check"), "ok");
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
    EXPECT_EQ(runProgram(durvCommand({"run", "--map", map, "--gdb", gdb, "--table", "TS", "--from", "1/1/2000",
                                      "--to", "12/31/2001", "--service", service.baseUrl()}))
                  .exitStatus,
              0);
    EXPECT_EQ(countRows(gdb, "TS"), 30);
    EXPECT_EQ(queryValue(gdb, "PRAGMA journal_mode"), "delete");
    EXPECT_FALSE(std::filesystem::exists(gdb + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(gdb + "-shm"));
}

}  // namespace
}  // namespace durv::test
