// durv run asking for many gages in one request of the features interface (--batch): the same
// rows as one gage per request, each gage still visited, written and reported in layer order;
// a server that does not take a list is found out and asked one gage at a time; a list answer
// holding a site not asked for writes nothing of it; update runs ask each batch from its
// earliest day and keep each gage's own days; Cancel Current Gage gives up one gage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "cli/run_program.h"
#include "command/gage_batches.h"
#include "retrieval/frmSplash.h"
#include "retrieval/service_setting.h"
#include "run_fixture.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;

// Seven gages, one of them (the fifth) without a page at the service.
const std::vector<std::string> kSites = {"01646500", "01638500", "01636500", "01631000", "01699999", "01610000",
                                         "01613000"};

int linesWith(const std::string& text, const std::string& piece) {
    int count = 0;
    for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size()) ++count;
    return count;
}

// The sites a first page's request lists (the pages after it carry a cursor).
std::vector<std::string> listedSites(const std::string& request) {
    const std::string key = "monitoring_location_id=";
    const auto at = request.find(key);
    if (at == std::string::npos) return {};
    std::string value = request.substr(at + key.size(), request.find('&', at) - at - key.size());
    std::vector<std::string> sites;
    for (std::size_t start = 0;;) {
        const auto comma = value.find(',', start);
        sites.push_back(value.substr(start + 5, comma == std::string::npos ? std::string::npos : comma - start - 5));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return sites;
}

class BatchRun : public RunTest, public InProcessDurv {
protected:
    BatchRun() {
        std::vector<GageRow> layer;
        for (std::size_t g = 0; g < kSites.size(); ++g) {
            if (g != 4) writePage(pages(), kSites[g], 20 + 3 * static_cast<int>(g));
            layer.push_back({kSites[g], 3001 + static_cast<int>(g)});
        }
        writeGageLayer(options.map, layer);
        options.interface = "features";
    }
    cli::RunOutcome run(const std::string& gdb) {
        options.gdb = gdb;
        return runDurv(options);
    }
    // The first pages asked for, each as the sites it lists.
    std::vector<std::vector<std::string>> firstPages() const {
        std::vector<std::vector<std::string>> asked;
        for (const std::string& r : service->requests())
            if (r.find("/items?") != std::string::npos && r.find("cursor=") == std::string::npos)
                asked.push_back(listedSites(r));
        return asked;
    }
    std::vector<std::string> aloneRows() {
        options.batch = 1;
        const std::string gdb = tmp.file("Alone.mdb");
        EXPECT_EQ(run(gdb), cli::RunOutcome::Warning) << err.str();  // the gage without a page
        service->reset();
        return readSeries(gdb, "DailyFlow");
    }
};

TEST_F(BatchRun, GagesAskedTogetherWriteTheRowsOfOneGagePerRequestInLayerOrder) {
    const auto alone = aloneRows();
    ASSERT_EQ(alone.size(), 20u + 23 + 26 + 29 + 35 + 38);
    for (const int page : {50000, 25}) {  // one page for each batch, or pages that split a gage's days
        service->reset();
        service->setPaging(page);
        options.batch = 3;
        const std::string gdb = tmp.file("Batches" + std::to_string(page) + ".mdb");
        ASSERT_EQ(run(gdb), cli::RunOutcome::Warning) << err.str();
        EXPECT_EQ(readSeries(gdb, "DailyFlow"), alone) << page;
        using Sites = std::vector<std::string>;
        EXPECT_THAT(firstPages(), ::testing::ElementsAre(Sites{kSites[0], kSites[1], kSites[2]},
                                                         Sites{kSites[3], kSites[4], kSites[5]}, Sites{kSites[6]}))
            << page;
        // Each gage its own line, in layer order; the one without days says so alone.
        std::regex line("gage ([0-9])/7 ([0-9]+): ([a-z ]+)");
        std::vector<std::string> lines;
        const std::string text = err.str();
        for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
            lines.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
        ASSERT_EQ(lines.size(), 7u) << err.str();
        for (std::size_t g = 0; g < kSites.size(); ++g)
            EXPECT_EQ(lines[g], std::to_string(g + 1) + " " + kSites[g] + (g == 4 ? " failed" : " written")) << err.str();
    }
}

TEST_F(BatchRun, AServerThatDoesNotTakeListsIsAskedOneGageAtATimeAndSaysSoOnce) {
    const auto alone = aloneRows();
    FeaturesServer noLists;  // a list is one value, which no feature has
    noLists.lists = false;
    FeaturesServer firstOnly;  // of a list, the first site only
    firstOnly.listsFirstOnly = true;
    struct Case {
        const char* name;
        FeaturesServer server;
        const char* gageFound;  // the gage that, asked alone, showed the list was not taken
        std::size_t aloneFrom;  // the first gage asked alone
    };
    int n = 0;
    for (const Case& c : {Case{"no lists", noLists, "01646500", 0}, Case{"first only", firstOnly, "01638500", 1}}) {
        service->reset();
        service->setFeaturesServer(c.server);
        options.batch = 3;
        options.verbose = true;
        const std::string gdb = tmp.file("NoLists" + std::to_string(++n) + ".mdb");
        ASSERT_EQ(run(gdb), cli::RunOutcome::Warning) << err.str();
        EXPECT_EQ(readSeries(gdb, "DailyFlow"), alone) << c.name;
        EXPECT_EQ(linesWith(err.str(), "the service does not take a list of gages"), 1) << err.str();
        EXPECT_THAT(err.str(), HasSubstr("durv: gages asked together: up to 3 in one request, no more than a page of "
                                         "50000 days holds\n"));
        EXPECT_THAT(err.str(), HasSubstr("without the days of " + std::string(c.gageFound) + ", which it has")) << c.name;
        // The list; then each gage alone from the one that showed it (the first gage of the
        // list that came with its days needs no second request).
        const auto asked = firstPages();
        ASSERT_EQ(asked.size(), 1 + kSites.size() - c.aloneFrom) << c.name;
        EXPECT_EQ(asked[0].size(), 3u);
        for (std::size_t g = c.aloneFrom; g < kSites.size(); ++g)
            EXPECT_EQ(asked[1 + g - c.aloneFrom], std::vector<std::string>{kSites[g]}) << c.name;
    }
}

// A server that ignores the site filter answers a list with other sites' features: nothing of
// them is written; each gage asked alone after it is refused as it would be.
TEST_F(BatchRun, AListAnswerWithASiteNotAskedForWritesNothingAndFallsBack) {
    writePage(pages(), "01594440", 10);  // at the service, not in the layer
    FeaturesServer ignoresSites;
    ignoresSites.ignore = "site";
    service->setFeaturesServer(ignoresSites);
    options.batch = 3;
    options.verbose = true;
    EXPECT_EQ(run(tmp.file("Ignored.mdb")), cli::RunOutcome::Warning) << err.str();
    if (std::filesystem::exists(tmp.file("Ignored.mdb"))) {
        EXPECT_EQ(countRows(tmp.file("Ignored.mdb"), "DailyFlow"), 0);
    }
    EXPECT_EQ(linesWith(err.str(), "the service does not take a list of gages"), 1) << err.str();
    EXPECT_EQ(linesWith(err.str(), ": failed, refused: the service sent values of "), 7) << err.str();
}

TEST_F(BatchRun, AnUpdateAsksEachBatchFromItsEarliestDayAndStoresEachDayOnce) {
    options.batch = 3;
    ASSERT_EQ(run(gdbPath()), cli::RunOutcome::Warning) << err.str();
    // A week later every gage has five more days (the one without a page still none).
    service->changeRecord("", 5);
    service->reset();
    options.update = true;
    ASSERT_EQ(run(gdbPath()), cli::RunOutcome::Warning) << err.str();
    EXPECT_EQ(linesWith(err.str(), "written, 5 rows"), 6) << err.str();
    // The same as a fresh download of the longer record, one gage at a time.
    service->reset();
    options.update = false;
    const auto fresh = aloneRows();
    EXPECT_EQ(readSeries(gdbPath(), "DailyFlow"), fresh);
    // The first batch asks from its earliest gage's next day: the first gage's 21st.
    options.update = true;
    options.batch = 3;
    service->changeRecord("", 1);
    service->reset();
    ASSERT_EQ(run(gdbPath()), cli::RunOutcome::Warning) << err.str();
    std::vector<std::string> items;
    for (const std::string& r : service->requests())
        if (r.find("/items?") != std::string::npos) items.push_back(r);
    ASSERT_FALSE(items.empty());
    EXPECT_THAT(items.front(), HasSubstr("time=2000-01-26/"));  // 20 + 5 days stored, then the 26th
    EXPECT_EQ(listedSites(items.front()).size(), 3u);
}

// Cancel Current Gage while a batch is asked gives up that gage alone: the rest of its batch
// is asked again without it, and every other gage is written.
TEST_F(BatchRun, CancelCurrentGageGivesUpOneGageOfABatch) {
    options.batch = 3;
    options.gdb = gdbPath();
    setServiceInterface(ServiceInterface::Features);
    bool cancelled = false;
    script = [this, &cancelled] {
        toolkit.onForm<frmSplash>([this, &cancelled](frmSplash& f) {
            // The first gage's window (the discovery's documents come before it).
            if (!cancelled && f.lblGageID.caption() == "Station ID " + kSites[0]) {
                cancelled = true;
                return f.cmdCancelGage.userClick();
            }
            ASSERT_TRUE(toolkit.waitUntil([&] { return !f.isShown(); }, std::chrono::seconds(20)));
        });
    };
    runCommand();
    ASSERT_EQ(observer.gages.size(), kSites.size());
    EXPECT_EQ(observer.gages[0].outcome, GageOutcome::DownloadFailed);
    EXPECT_THAT(observer.gages[0].failure, HasSubstr("Cancel Current Gage"));
    for (std::size_t g = 1; g < kSites.size(); ++g)
        EXPECT_EQ(observer.gages[g].outcome, g == 4 ? GageOutcome::NoDataLines : GageOutcome::Written) << g;
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 23 + 26 + 29 + 35 + 38);
    // The second and third gages asked again together, without the first.
    const auto asked = firstPages();
    EXPECT_THAT(asked, ::testing::Contains(std::vector<std::string>{kSites[1], kSites[2]}));
}

// The quota counts a batch's request once; a used-up quota stops the visits after the gages
// of the batches asked, with nothing refused.
TEST_F(BatchRun, TheQuotaCountsEachBatchOnceAndStopsAfterTheLastAsked) {
    options.batch = 3;
    options.verbose = true;
    // The server's discovery takes its documents' requests; two batches' after them.
    service->setQuota(1000);
    ASSERT_EQ(run(tmp.file("Counted.mdb")), cli::RunOutcome::Warning) << err.str();
    const int discovery = service->quotaCount().counted - 3;
    service->setQuota(discovery + 2);
    ASSERT_EQ(run(gdbPath()), cli::RunOutcome::Warning) << err.str();
    EXPECT_EQ(linesWith(err.str(), ": written, "), 5) << err.str();  // the fifth of six has no page
    EXPECT_EQ(linesWith(err.str(), "gage 7/7 01613000: not visited: the service's request quota is used up until "), 1)
        << err.str();
    EXPECT_EQ(service->quotaCount().refused, 0);
}

// A dry run prints each request once: a batch's at its first gage.
TEST_F(BatchRun, ADryRunPrintsEachBatchsRequestOnce) {
    options.batch = 3;
    options.dryRun = true;
    ASSERT_EQ(run(gdbPath()), cli::RunOutcome::Success) << err.str();
    const std::string printed = out.str();
    EXPECT_EQ(linesWith(printed, "/items?"), 3) << printed;
    EXPECT_THAT(printed, HasSubstr("monitoring_location_id=USGS-01646500,USGS-01638500,USGS-01636500&"));
    EXPECT_EQ(linesWith(err.str(), "would be requested (dry run)"), 7) << err.str();
    EXPECT_TRUE(service->requests().size() < 10u);  // the discovery's documents only
    for (const std::string& r : service->requests()) EXPECT_EQ(r.find("/items?"), std::string::npos) << r;
}

TEST(GageBatch, HoldsItsSizeGagesWithinAYearAndAUrlUnderEightKilobytes) {
    FeaturesRequestForm form;
    form.itemsUrl = "http://h:1/collections/daily/items";
    form.largestLimit = 50000;
    const std::string end = "2001-12-31";
    GageBatch batch;
    EXPECT_TRUE(batch.add({1, "01646500", "2000-01-01"}, 3, form, end));
    EXPECT_TRUE(batch.add({2, "01638500", "2000-12-31"}, 3, form, end));
    EXPECT_FALSE(batch.add({3, "01636500", "2001-01-02"}, 3, form, end));  // 367 days after the first
    EXPECT_TRUE(batch.add({3, "01636500", "2000-06-01"}, 3, form, end));
    EXPECT_FALSE(batch.add({4, "01631000", "2000-06-01"}, 3, form, end));  // the fourth of three
    // One page of 50,000 days: 13 records of ten years (3,653 days each), one of a century.
    for (const auto& [first, fits] : {std::pair<const char*, int>{"2000-01-01", 13}, {"1910-01-01", 1}}) {
        GageBatch records;
        int held = 0;
        while (records.add({held + 1, std::to_string(10000000 + held), first}, 50, form, "2009-12-31")) ++held;
        EXPECT_EQ(held, fits) << first;
    }
    const BatchRequest all = batchRequest(batch, 1, form, "2001-12-31", {}, 50000);
    EXPECT_THAT(all.url, HasSubstr("monitoring_location_id=USGS-01646500,USGS-01638500,USGS-01636500&"));
    EXPECT_THAT(all.url, HasSubstr("time=2000-01-01/2001-12-31&limit=50000"));
    const BatchRequest rest = batchRequest(batch, 2, form, "2001-12-31", {}, 50000);
    EXPECT_EQ(rest.sites, (std::vector<std::string>{"01638500", "01636500"}));
    EXPECT_EQ(rest.begin, "2000-06-01");

    GageBatch large;
    std::size_t added = 0;
    while (large.add({static_cast<std::int64_t>(added + 1), std::to_string(100000000000000 + added), "2000-01-01"},
                     kLargestBatchSize * 10, form, "2000-01-07"))
        ++added;
    const BatchRequest full = batchRequest(large, 1, form, "2001-12-31", {}, 50000);
    EXPECT_LE(full.url.size(), kLongestListUrl);
    EXPECT_GT(full.url.size(), kLongestListUrl - 40);
    // The largest batch of 15-digit site numbers fits.
    EXPECT_GE(added, kLargestBatchSize);
}

}  // namespace
}  // namespace durv::test
