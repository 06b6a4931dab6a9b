// The kill drill: `durv run` as a child process over 50 gages, killed (SIGKILL) at ten points
// spread over the run, each time on the file the killed run before left. After every kill the
// geodatabase passes SQLite's integrity check, and within each gage the rows of every run are
// a prefix of its days, never a row twice; a last run appends every gage whole.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "run_fixture.h"
#include "support/child_process.h"

namespace durv::test {
namespace {

constexpr int kGages = 50;
constexpr int kDays = 300;
constexpr int kKills = 10;
const char* const kTable = "DailyFlow";

std::string siteOf(int gage) { return "0160" + std::to_string(1000 + gage); }

// The gage lines among the whole lines `durv run` has written to stderr.
int gageLines(const std::string& err) {
    int count = 0;
    for (std::size_t at = 0, end; (end = err.find('\n', at)) != std::string::npos; at = end + 1)
        if (err.compare(at, 5, "gage ") == 0) ++count;
    return count;
}

// Opened for writing, as the next program to open it would: a killed transaction leaves a hot
// journal that only a writer rolls back.
std::string integrityCheck(const std::string& path) {
    return queryValue(path, "PRAGMA integrity_check", SqliteAccess::ReadWrite);
}

bool tableExists(const std::string& path) {
    return !queryColumn(path, std::string("SELECT 1 FROM sqlite_master WHERE name = '") + kTable + "'").empty();
}

// Per feature ID, the runs' pieces in row order: each piece the number of days it holds.
// A piece starts at the gage's first day; fails the test for a row out of its place.
std::map<long long, std::vector<int>> piecesPerGage(const std::string& gdb) {
    std::map<long long, std::vector<int>> pieces;
    for (const StoredRow& row : readRows(gdb, kTable)) {
        const int day = static_cast<int>(row.value) - 100;
        auto& gage = pieces[row.featureId];
        if (day == 0) {
            gage.push_back(1);
            continue;
        }
        EXPECT_TRUE(!gage.empty() && gage.back() == day)
            << "gage " << row.featureId << ": day " << day << " follows " << (gage.empty() ? -1 : gage.back());
        if (!gage.empty()) gage.back() = day + 1;
    }
    return pieces;
}

class KillDrill : public RunTest {};

TEST_F(KillDrill, AKilledRunLeavesAnIntactFileThatTheNextRunAppendsTo) {
    std::vector<GageRow> layer;
    for (int g = 0; g < kGages; ++g) {
        writePage(pages(), siteOf(g), kDays);
        layer.push_back({siteOf(g), 1 + g});
    }
    writeGageLayer(options.map, layer);
    const std::vector<std::string> args = durvCommand({"run", "--map", options.map, "--gdb", gdbPath(), "--table", kTable,
                                                       "--service", service->baseUrl(), "--from", "1/1/2000", "--to",
                                                       "12/31/2000"});
    std::map<long long, int> runsSeen;  // per gage, the pieces so far
    for (int k = 0; k < kKills; ++k) {
        // Points spread over the run, each a little into the next gage's page or rows.
        ChildProcess child(args);
        const int linesBefore = 5 * k + 1;
        ASSERT_TRUE(child.waitForErr([&](const std::string& err) { return gageLines(err) >= linesBefore; }))
            << "the run ended before kill " << k;
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * (k % 4)));
        child.signal(SIGKILL);
        child.wait();

        if (!std::filesystem::exists(gdbPath())) continue;  // killed before the first write
        ASSERT_EQ(integrityCheck(gdbPath()), "ok") << "after kill " << k;
        if (!tableExists(gdbPath())) continue;
        for (const auto& [gage, pieces] : piecesPerGage(gdbPath())) {
            ASSERT_GE(gage, 1);
            ASSERT_LE(gage, kGages);
            EXPECT_LE(static_cast<int>(pieces.size()), k + 1) << "gage " << gage << " after kill " << k;
            for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
                EXPECT_LE(pieces[i], kDays) << "gage " << gage;
            runsSeen[gage] = static_cast<int>(pieces.size());
        }
    }
    ASSERT_FALSE(runsSeen.empty()) << "no kill came after a gage was written";

    EXPECT_EQ(runProgram(args).exitStatus, 0);
    EXPECT_EQ(integrityCheck(gdbPath()), "ok");
    const auto pieces = piecesPerGage(gdbPath());
    ASSERT_EQ(static_cast<int>(pieces.size()), kGages);
    for (const auto& [gage, p] : pieces) {
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(p.back(), kDays) << "gage " << gage << ": the last run's rows are not whole";
        EXPECT_EQ(static_cast<int>(p.size()), runsSeen[gage] + 1) << "gage " << gage;
    }
}

}  // namespace
}  // namespace durv::test
