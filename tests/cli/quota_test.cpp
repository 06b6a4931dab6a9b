// A national pull within the service's request quota: `durv run` against the local service
// keeping a request budget per key and window (time-compressed). A used-up quota stops the
// visits cleanly, with no request sent that is certain to be refused: the gages written stay,
// the rest are "not visited" until the time the service names, the run exits with the warning
// status, and the same command with --update after the window goes on with no day stored
// twice. --wait-for-quota waits for the window instead and carries on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "retrieval/retry_policy.h"
#include "retrieval/service_quota.h"
#include "run_fixture.h"
#include "support/child_process.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;

constexpr int kDays = 5;

std::string siteOf(int gage) { return "0170" + std::to_string(1000 + gage); }

int linesWith(const std::string& text, const std::string& piece) {
    int count = 0;
    for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size()) ++count;
    return count;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class QuotaRun : public RunTest {
protected:
    void layerOf(int gages) {
        std::vector<GageRow> layer;
        for (int g = 0; g < gages; ++g) {
            writePage(pages(), siteOf(g), kDays);
            layer.push_back({siteOf(g), 1 + g});
        }
        writeGageLayer(options.map, layer);
    }
    std::vector<std::string> command(std::vector<std::string> more = {}) const {
        std::vector<std::string> args{"run", "--map", options.map, "--gdb", gdbPath(), "--table", "DailyFlow",
                                      "--service", service->baseUrl(), "--from", "1/1/2000", "--to", "1/5/2000",
                                      "--report-json", tmp.file("report.json")};
        args.insert(args.end(), more.begin(), more.end());
        return durvCommand(args);
    }
    std::size_t distinctDays() const {
        const auto days = queryColumn(gdbPath(), "SELECT FeatureID || '|' || TSDateTime FROM DailyFlow");
        return std::set<std::string>(days.begin(), days.end()).size();
    }
};

TEST_F(QuotaRun, ABudgetOfAThirdStopsTheRunCleanlyAndUpdatesAfterTheWindowCompleteIt) {
    constexpr int kGages = 300;
    layerOf(kGages);
    // 100 requests per window of an hour; the test opens the next windows itself.
    service->setQuota(100);

    const ProgramResult first = runProgram(command({"--prefetch", "4"}));
    EXPECT_EQ(first.exitStatus, 3) << first.err;
    EXPECT_EQ(linesWith(first.err, ": written, 5 rows\n"), 100) << first.err;
    EXPECT_EQ(linesWith(first.err, ": not visited: the service's request quota is used up until "), 200);
    EXPECT_TRUE(std::regex_search(first.err, std::regex("used up until [0-2][0-9]:[0-5][0-9]\n")));
    EXPECT_THAT(first.err, HasSubstr("200 gages were not visited"));
    EXPECT_THAT(first.err, HasSubstr("run the same command with --update"));
    // The report lists them as failed gages; the JSON gives them their own outcome.
    EXPECT_THAT(first.out, HasSubstr("Data for 100 gages were downloaded successfully."));
    EXPECT_THAT(first.out, HasSubstr(siteOf(kGages - 1) + "\r\n"));
    const std::string json = fileText(tmp.file("report.json"));
    EXPECT_EQ(linesWith(json, "\"outcome\": \"not visited\""), 200) << json.substr(0, 2000);
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 100 * kDays);
    // Nothing ahead of the windows was sent that the service had to refuse, also when requests
    // under way at once reached the service in another order than they were sent.
    EXPECT_EQ(service->quotaCount().refused, 0);
    EXPECT_EQ(service->quotaCount().counted, 100);

    // Each update after the window asks only for the gages not written yet: the others hold
    // the period's last day already.
    ProgramResult update;
    for (int window = 0; window < 2; ++window) {
        service->openQuotaWindow();
        update = runProgram(command({"--prefetch", "4", "--update"}));
    }
    EXPECT_EQ(update.exitStatus, 0) << update.err;
    EXPECT_EQ(linesWith(update.err, "not visited"), 0) << update.err;
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), kGages * kDays);
    EXPECT_EQ(distinctDays(), static_cast<std::size_t>(kGages * kDays));
    EXPECT_EQ(service->quotaCount().refused, 0);
}

TEST_F(QuotaRun, ARefusalWithARetryAfterBeyondTheCapStopsAtOnce) {
    layerOf(4);
    // Another client of the same key has spent the budget.
    service->setQuota(1, 3600);
    ASSERT_EQ(service->fetch("GET", "/durv/discharge?site_no=" + siteOf(0)).status, 200);

    const ProgramResult run = runProgram(command({"--prefetch", "4", "--verbose"}));
    EXPECT_EQ(run.exitStatus, 3) << run.err;
    EXPECT_EQ(linesWith(run.err, ": not visited: the service's request quota is used up until "), 4) << run.err;
    // One try told it; no wait of a minute, no second try, nothing asked ahead.
    EXPECT_EQ(service->quotaCount().refused, 1);
    EXPECT_THAT(run.err, HasSubstr("HTTP 429"));
    EXPECT_THAT(run.err, HasSubstr(", 0 of 1 requests left"));
    EXPECT_FALSE(std::filesystem::exists(gdbPath()));
}

TEST_F(QuotaRun, VerboseShowsTheRequestsLeft) {
    layerOf(2);
    service->setQuota(50);
    const ProgramResult run = runProgram(command({"--verbose"}));
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr(" s, 49 of 50 requests left\n"));
    EXPECT_THAT(run.err, HasSubstr(" s, 48 of 50 requests left\n"));
}

class WaitForQuota : public QuotaRun, public InProcessDurv {
protected:
    WaitForQuota() {
        // A wait of more than 300 ms counts as a used-up quota here, not as pacing.
        RetrySettings settings = retrySettings();
        settings.longestDelay = std::chrono::milliseconds(300);
        setRetrySettings(settings);
    }
};

TEST_F(WaitForQuota, WaitsForTheNextWindowWithACountdownAndGoesOn) {
    layerOf(3);
    // Two requests per 3 s: the wait for the third is longer than the cap even on a slow machine.
    service->setQuota(2, 3);
    options.waitForQuota = true;
    options.prefetch = 2;
    options.verbose = true;  // the requests in the failure's text
    EXPECT_EQ(runDurv(options), cli::RunOutcome::Success) << err.str();
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 3 * kDays);
    EXPECT_THAT(err.str(), HasSubstr("durv: waiting: the service's request quota is used up until "));
    EXPECT_EQ(service->quotaCount().refused, 0) << err.str();
}

TEST_F(WaitForQuota, WithoutItAQuotaSpentForLongerThanTheCapStopsTheVisits) {
    layerOf(6);
    service->setQuota(2);  // an hour's window: however slow the machine, it does not pass
    EXPECT_EQ(runDurv(options), cli::RunOutcome::Warning) << err.str();
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 2 * kDays);
    EXPECT_EQ(linesWith(err.str(), "not visited"), 4 + 1);  // four gage lines and how to go on
    EXPECT_EQ(service->quotaCount().refused, 0);
}

}  // namespace
}  // namespace durv::test
