// The numbers a run reports are the rows its table holds: a page that stops at a bad line
// counts only the rows stored before it, in the report, the gage's line and --report-json.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "run_fixture.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;

class StoredCounts : public RunTest {};

TEST_F(StoredCounts, RowsCreatedAreTheRowsTheTableHolds) {
    writePage(pages(), "01646500", 5);
    {
        // Three good days, then a line without its value column: the writing stops there.
        std::ofstream page(pages() / "01638500.rdb", std::ios::binary);
        page << "# test page\nagency_cd\tsite_no\tdatetime\t01_00060_00003\t01_00060_00003_cd\n5s\t15s\t20d\t14n\t10s\n";
        for (const char* day : {"01", "02", "03"}) page << "USGS\t01638500\t2000-01-" << day << "\t10\tA\n";
        page << "USGS\t01638500\t2000-01-04xxxxx\n";
        for (const char* day : {"05", "06", "07", "08"}) page << "USGS\t01638500\t2000-01-" << day << "\t10\tA\n";
    }
    writeGageLayer(options.map, {{std::string("01646500"), 1}, {std::string("01638500"), 2}});
    const ProgramResult run = runProgram(durvCommand({"run", "--map", options.map, "--gdb", gdbPath(), "--table",
                                                      "DailyFlow", "--from", "1/1/2000", "--to", "12/31/2000",
                                                      "--service", service->baseUrl(), "--report-json",
                                                      tmp.file("report.json")}));
    EXPECT_EQ(run.exitStatus, 3) << run.err;
    const long long inTable = countRows(gdbPath(), "DailyFlow");
    EXPECT_EQ(inTable, 8);
    const auto report = nlohmann::json::parse(readFile(tmp.file("report.json")));
    EXPECT_EQ(report["report"]["rowsCreated"], inTable) << report.dump(2);
    EXPECT_EQ(report["report"]["rowsAdded"], inTable);
    EXPECT_EQ(report["gages"][1]["rows"], 3);
    EXPECT_THAT(run.err, HasSubstr("01638500: failed while its rows were written, 3 rows"));
}

}  // namespace
}  // namespace durv::test
