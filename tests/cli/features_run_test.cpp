// durv run through the features interface against servers that page, link and filter in their
// own ways: the same rows as the rdb interface wherever the API root is and however the server
// pages; never a row that was not asked for, whichever filter the server ignores; and the
// reasons in the gage lines and --report-json.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "cli/command_table.h"
#include "cli/run_program.h"
#include "cli/run_record.h"
#include "run_fixture.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;

class FeaturesRun : public RunTest {
protected:
    FeaturesRun() {
        for (const char* site : {"01646500", "01638500"}) writePage(pages(), site, 40);
        writeGageLayer(options.map, {{std::string("01646500"), 2001}, {std::string("01638500"), 2002}});
        options.interface = "features";
    }
    cli::RunOutcome run(const std::string& gdb) {
        options.gdb = gdb;
        out.str("");
        err.str("");
        cli::RunProgram program(options);
        const cli::RunOutcome outcome = program.run(out, err);
        reportJson = cli::runRecordJson(program.record(), options, 0, "test");
        return outcome;
    }
    std::vector<std::string> itemsRequests() const {
        std::vector<std::string> items;
        for (const std::string& r : service->requests())
            if (r.find("/items?") != std::string::npos) items.push_back(r);
        return items;
    }
    std::ostringstream out, err;
    std::string reportJson;  // as --report-json would write it
};

TEST_F(FeaturesRun, WritesTheRowsOfTheRdbInterfaceWhereverTheRootAndHoweverTheServerPages) {
    options.interface = "rdb";
    ASSERT_EQ(run(tmp.file("ViaRdb.mdb")), cli::RunOutcome::Success) << err.str();
    const auto rdb = readRows(tmp.file("ViaRdb.mdb"), "DailyFlow");
    ASSERT_EQ(rdb.size(), 80u);
    options.interface = "features";

    struct Case {
        const char* root;
        FeaturesServer server;
        const char* asks;  // in every items request
    };
    FeaturesServer offsetItems;  // a page size below DURV's, offset paging, links relative to the folder
    offsetItems.largestLimit = 7;
    offsetItems.paging = "offset";
    offsetItems.links = "items";
    FeaturesServer standardOnly;  // no own time, no skipGeometry/properties, empty pages, a count that lies
    standardOnly.ownTime = false;
    standardOnly.skip = false;
    standardOnly.links = "dotdot";
    standardOnly.emptyPages = true;
    standardOnly.numberMatched = "wrong";
    FeaturesServer query;
    query.links = "query";
    const Case cases[] = {
        {"", FeaturesServer{}, "&time=2000-01-01/2000-12-31&limit=10000&skipGeometry=true&properties=time"},
        {"/ogcapi/v0", offsetItems, "&limit=7&"},
        {"/ogcapi/v0/", standardOnly, "&datetime=2000-01-01/2000-12-31&limit=10000"},
        {"/ogcapi/v0", query, "/ogcapi/v0/collections/daily/items?"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each gage alone, then both in one request (their rows the same).
        for (const std::size_t batch : {std::size_t{1}, std::size_t{50}}) {
            service->reset();
            service->setFeaturesServer(c.server);
            service->setPaging(c.server.largestLimit < 50000 ? 50000 : 9);  // several pages either way
            options.service = service->baseUrl() + c.root;
            options.batch = batch;
            const std::string gdb = tmp.file("ViaFeatures" + std::to_string(++n) + ".mdb");
            ASSERT_EQ(run(gdb), cli::RunOutcome::Success) << c.root << "\n" << err.str();
            EXPECT_EQ(readRows(gdb, "DailyFlow"), rdb) << c.root << " " << batch;
            const auto items = itemsRequests();
            EXPECT_GT(items.size(), batch == 1 ? 4u : 3u) << c.root;
            // A server whose pages hold 7 features gets each gage alone: a batch holds at most four pages' days.
            if (batch > 1 && c.server.largestLimit >= 50000) {
                EXPECT_THAT(items.front(), HasSubstr("monitoring_location_id=USGS-01646500,USGS-01638500&")) << c.root;
                continue;
            }
            for (const std::string& r : items) EXPECT_THAT(r, HasSubstr(c.asks)) << c.root;
            if (!c.server.skip) {
                EXPECT_THAT(items.front(), ::testing::Not(HasSubstr("skipGeometry")));
            }
        }
    }
}

// Each filter in turn left out by the server: the run writes no row it did not ask for, and
// the gage line and --report-json say why.
TEST_F(FeaturesRun, AServerThatIgnoresAFilterNeverMakesTheRunWriteARowNotAskedFor) {
    options.batch = 1;  // each gage alone (gages asked together: batch_run_test)
    struct Case {
        const char* ignore;
        const char* says;
    };
    int n = 0;
    for (const Case& c : {Case{"site", "refused: the service sent values of USGS-01638500 for this gage"},
                          Case{"parameter", "refused: the service sent values of parameter 00065 for this gage"},
                          Case{"statistic", "refused: the service sent values of statistic 00001 for this gage"}}) {
        FeaturesServer server;
        server.ignore = c.ignore;
        service->setFeaturesServer(server);
        const std::string gdb = tmp.file("Ignored" + std::to_string(++n) + ".mdb");
        EXPECT_NE(run(gdb), cli::RunOutcome::Success) << c.ignore;
        EXPECT_THAT(err.str(), HasSubstr("gage 1/2 01646500: failed, " + std::string(c.says).substr(0, 50))) << c.ignore;
        if (std::filesystem::exists(gdb)) {
            EXPECT_EQ(countRows(gdb, "DailyFlow"), 0) << c.ignore;
        }
        const auto report = nlohmann::json::parse(reportJson, nullptr, false);
        ASSERT_TRUE(report.is_object()) << err.str();
        EXPECT_THAT(report.at("gages").at(0).at("reason").get<std::string>(), HasSubstr("refused: ")) << c.ignore;
    }

    // The period left out: the days outside it are left out too, and --verbose counts them.
    FeaturesServer server;
    server.ignore = "period";
    service->setFeaturesServer(server);
    options.from = cli::TypedDate{"1", "10", "2000"};
    options.to = cli::TypedDate{"1", "20", "2000"};
    options.verbose = true;
    ASSERT_EQ(run(tmp.file("Period.mdb")), cli::RunOutcome::Success) << err.str();
    const auto rows = readRows(tmp.file("Period.mdb"), "DailyFlow");
    EXPECT_EQ(rows.size(), 22u);
    for (const auto& row : rows) EXPECT_TRUE(row.date >= "2000-01-10" && row.date <= "2000-01-20") << row.date;
    EXPECT_THAT(err.str(), HasSubstr("the service sent 29 values of days outside the period; they were left out"));
    EXPECT_THAT(err.str(), HasSubstr("durv: features interface at " + service->baseUrl()));
}

TEST_F(FeaturesRun, AServerThatCannotFilterBySiteOrIsNoApiRootStopsTheRunBeforeTheFirstGage) {
    FeaturesServer server;
    server.hide = "monitoring_location_id";
    service->setFeaturesServer(server);
    EXPECT_NE(run(tmp.file("Hidden.mdb")), cli::RunOutcome::Success);
    EXPECT_THAT(err.str(), HasSubstr("cannot filter its collection \"daily\" by site"));
    EXPECT_THAT(err.str(), HasSubstr("gage 1/2 01646500: run ended\n"));
    EXPECT_TRUE(itemsRequests().empty());
    EXPECT_FALSE(std::filesystem::exists(tmp.file("Hidden.mdb")));

    service->reset();
    options.service = service->baseUrl() + "/durv";
    EXPECT_NE(run(tmp.file("NoRoot.mdb")), cli::RunOutcome::Success);
    EXPECT_THAT(err.str(), HasSubstr("did not answer with the landing page of an OGC API (HTTP 404)"));
    EXPECT_TRUE(itemsRequests().empty());

    // The rdb interface takes a base address only.
    options.interface = "rdb";
    EXPECT_THROW(run(tmp.file("Rdb.mdb")), cli::UsageError);
}

}  // namespace
}  // namespace durv::test
