// Two runs at once whose geodatabases are in one folder: each reads back only the pages it
// fetched, so each table holds only its own period, and neither deletes the other's page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_fixture.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_service.h"

namespace durv::test {
namespace {

constexpr int kGages = 30;

struct Period {
    std::string from, to;     // as durv run takes them
    std::string first, last;  // as the table holds them
    long long days;
};

TEST(OneFolderRuns, EachTableHoldsOnlyItsOwnDays) {
    TempDir tmp;
    const auto pages = tmp.path() / "pages";
    std::vector<GageRow> gages;
    for (int g = 0; g < kGages; ++g) {
        const std::string site = std::to_string(30000000 + g);
        writePage(pages, site, 366);
        gages.push_back({site, g + 1});
    }
    const std::string map = tmp.file("gages.gpkg");
    writeGageLayer(map, gages);
    TestService service(pages);
    service.setDelay(std::chrono::milliseconds(5));
    const Period periods[] = {{"1/1/2000", "6/30/2000", "2000-01-01", "2000-06-30", 182},
                              {"7/1/2000", "12/31/2000", "2000-07-01", "2000-12-31", 184}};
    const auto out = tmp.path() / "out";
    for (const std::string prefetch : {"", "0", "", "0"}) {
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        std::vector<std::unique_ptr<ChildProcess>> runs;
        for (int r = 0; r < 2; ++r) {
            std::vector<std::string> args{"run", "--map", map, "--gdb", (out / (r ? "b.mdb" : "a.mdb")).string(),
                                          "--table", "TS", "--from", periods[r].from, "--to", periods[r].to,
                                          "--service", service.baseUrl()};
            if (!prefetch.empty()) args.insert(args.end(), {"--prefetch", prefetch});
            runs.push_back(std::make_unique<ChildProcess>(durvCommand(args)));
        }
        for (int r = 0; r < 2; ++r) {
            const ProgramResult result = runs[static_cast<std::size_t>(r)]->wait();
            const std::string gdb = (out / (r ? "b.mdb" : "a.mdb")).string();
            const std::string round = "prefetch \"" + prefetch + "\", run " + std::to_string(r);
            EXPECT_EQ(result.exitStatus, 0) << round << "\n" << result.err;
            const Period& p = periods[r];
            EXPECT_EQ(countRows(gdb, "TS"), kGages * p.days) << round;
            const std::vector<StoredRow> rows = readRows(gdb, "TS");
            long long outside = 0;
            for (const StoredRow& row : rows)
                if (row.date.substr(0, 10) < p.first || row.date.substr(0, 10) > p.last) ++outside;
            EXPECT_EQ(outside, 0) << round;
        }
        // Each run deleted its own page file and no other.
        for (const auto& entry : std::filesystem::directory_iterator(out))
            EXPECT_EQ(entry.path().extension(), ".mdb") << entry.path();
    }
}

// A run finds the geodatabase it was to create made meanwhile by another run (both began
// while it did not exist): it writes its table into it, as into any geodatabase that exists.
TEST(OneFolderRuns, ARunWhoseNewGeodatabaseAnotherRunMadeMeanwhileWritesIntoIt) {
    TempDir tmp;
    const auto pages = tmp.path() / "pages";
    writePage(pages, "30000001", 5);
    writePage(pages, "30000002", 5);
    const std::string map = tmp.file("gages.gpkg");
    writeGageLayer(map, {{std::string("30000001"), 1}, {std::string("30000002"), 2}});
    TestService service(pages);
    const std::string gdb = tmp.file("shared.gpkg");
    const auto command = [&](const std::string& table, const std::string& select) {
        return durvCommand({"run", "--map", map, "--gdb", gdb, "--table", table, "--select", select, "--from",
                            "1/1/2000", "--to", "1/5/2000", "--service", service.baseUrl()});
    };
    // The first run's page is held back until the second has made the geodatabase.
    service.setFault(ServiceFault::Stall, "30000001");
    ChildProcess first(command("First", "HydroID = 1"));
    EXPECT_TRUE(service.waitForRequest("30000001"));
    const ProgramResult second = runProgram(command("Second", "HydroID = 2"));
    EXPECT_EQ(second.exitStatus, 0) << second.err;
    service.reset();
    const ProgramResult result = first.wait();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(countRows(gdb, "First"), 5);
    EXPECT_EQ(countRows(gdb, "Second"), 5);
}

}  // namespace
}  // namespace durv::test
