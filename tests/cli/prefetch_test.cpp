// Pages fetched ahead: the service sees the requests in layer order and never more than the
// depth ahead, a run writes the same rows and prints the same lines as one that fetches one
// page at a time, whatever the service does to one gage, and Cancel All Gages ends every
// request under way.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include "cli/run_program.h"
#include "retrieval/frmSplash.h"
#include "retrieval/prefetch_setting.h"
#include "run_fixture.h"
#include "toolkit/control.h"
#include "toolkit/page_prefetch.h"

namespace durv::test {
namespace {

using ::testing::HasSubstr;

const std::vector<std::string> kSites = {"01646500", "01638500", "01636500", "01631000", "01613000",
                                         "01608500", "01601500", "01599000"};

class Prefetch : public RunTest {
protected:
    Prefetch() {
        std::vector<GageRow> rows;
        int id = 1;
        for (const auto& site : kSites) {
            writePage(pages(), site, 20);
            rows.push_back({site, id++});
        }
        writeGageLayer(options.map, rows);
    }
    // One whole `durv run`, in-process, with a fresh geodatabase.
    struct Outcome {
        cli::RunOutcome status;
        std::string out, err;
        std::vector<StoredRow> rows;
        std::vector<std::string> requests;
    };
    // `arrange` sets the service up after it has forgotten the last run.
    Outcome runWith(std::size_t depth, const std::function<void()>& arrange = {}) {
        service->reset();
        if (arrange) arrange();
        std::filesystem::remove(gdbPath());
        options.prefetch = depth;
        std::ostringstream out, err;
        cli::RunProgram program(options);
        const auto status = program.run(out, err);
        Outcome o{status, withoutTimes(out.str()), withoutTimes(err.str()), {}, service->requests()};
        if (std::filesystem::exists(gdbPath())) o.rows = readRows(gdbPath(), "DailyFlow");
        return o;
    }
    // The report's times may differ between two runs; nothing else may.
    static std::string withoutTimes(std::string text) {
        for (const char* label : {"Web time: ", "Table Creation Time: "})
            for (auto at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
                const auto digits = at + std::string(label).size();
                const auto end = text.find_first_not_of("0123456789", digits);
                text.replace(digits, end - digits, "N");
            }
        return text;
    }
    static std::vector<std::string> sitesOf(const std::vector<std::string>& requests) {
        std::vector<std::string> sites;
        for (const auto& r : requests) {
            const auto at = r.find("site_no=");
            sites.push_back(at == std::string::npos ? r : r.substr(at + 8, 8));
        }
        return sites;
    }
};

TEST_F(Prefetch, RequestsComeInLayerOrderAndNeverMoreThanTheDepthAhead) {
    const auto slow = [this] { service->setDelay(std::chrono::milliseconds(60)); };
    const auto ahead = runWith(3, slow);
    EXPECT_EQ(ahead.status, cli::RunOutcome::Success) << ahead.err;
    // Each gage asked for once, in layer order. They go out one after the other, but requests
    // under way at once (at most the current gage and three ahead) may reach the service's
    // threads in any order on a busy machine: a gage may be logged up to three places off, never
    // more, since the gage four ahead is asked for only once this one's page has come.
    const auto sites = sitesOf(ahead.requests);
    ASSERT_EQ(sites.size(), kSites.size());
    for (std::size_t i = 0; i < kSites.size(); ++i) {
        const auto at = std::find(sites.begin(), sites.end(), kSites[i]);
        ASSERT_NE(at, sites.end()) << kSites[i];
        EXPECT_LE(std::abs(static_cast<long>(at - sites.begin()) - static_cast<long>(i)), 3) << kSites[i];
    }
    const int peak = service->inflightPeak();
    EXPECT_LE(peak, 4);  // the current gage and three ahead
    EXPECT_GE(peak, 2) << "nothing was fetched ahead";

    const auto oneAtATime = runWith(0, slow);
    EXPECT_EQ(service->inflightPeak(), 1);
    EXPECT_EQ(sitesOf(oneAtATime.requests), kSites);
    EXPECT_EQ(oneAtATime.rows, ahead.rows);
    EXPECT_EQ(oneAtATime.err, ahead.err);
    EXPECT_EQ(oneAtATime.out, ahead.out);
}

// What the service does to the third gage while its page is fetched ahead.
struct FaultCase {
    const char* name;
    ServiceFault fault;
    const char* outcome;  // how the third gage's line goes on
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class PrefetchFault : public Prefetch, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PrefetchFault, FailsOnlyItsOwnGageWithTheSameLinesAsOneAtATime) {
    const auto fault = [this] { service->setFault(GetParam().fault, kSites[2]); };
    const auto oneAtATime = runWith(0, fault);
    const auto ahead = runWith(4, fault);
    EXPECT_THAT(oneAtATime.err, HasSubstr(std::string("gage 3/8 01636500: ") + GetParam().outcome));
    EXPECT_EQ(ahead.status, oneAtATime.status);
    EXPECT_EQ(ahead.rows, oneAtATime.rows);
    EXPECT_EQ(ahead.err, oneAtATime.err);
    EXPECT_EQ(ahead.out, oneAtATime.out);
    EXPECT_THAT(ahead.err, HasSubstr("gage 4/8 01631000: written, 20 rows\n"));  // the next one is not touched
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefetchFault,
                         ::testing::Values(FaultCase{"Status404", ServiceFault::Status404, "failed"},
                                           FaultCase{"Status503", ServiceFault::Status503, "failed"},
                                           FaultCase{"Html", ServiceFault::Html, "failed, the service sent a web page (HTML), not a data page"},
                                           FaultCase{"Empty", ServiceFault::Empty, "failed"},
                                           FaultCase{"Truncate", ServiceFault::Truncate, "failed"},
                                           FaultCase{"Reset", ServiceFault::Reset, "failed"},
                                           FaultCase{"Chunked", ServiceFault::Chunked, "written, 20 rows"},
                                           FaultCase{"Gzip", ServiceFault::Gzip, "written, 20 rows"},
                                           FaultCase{"BrokenGzip", ServiceFault::BrokenGzip, "failed"},
                                           FaultCase{"Redirect", ServiceFault::Redirect, "written, 20 rows"},
                                           FaultCase{"RedirectFile", ServiceFault::RedirectFile, "failed"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Prefetch, CancelAllEndsEveryRequestUnderWayAndKeepsTheRowsWritten) {
    setPrefetchDepth(4);
    service->setFault(ServiceFault::Stall, kSites[2]);  // the third page never completes
    int shown = 0;
    script = [this, &shown] {
        toolkit.onForm<frmSplash>([this, &shown](frmSplash& f) {
            if (++shown == 3) {
                // By now the pages after it are on their way too.
                ASSERT_TRUE(toolkit.waitUntil([&] { return service->requests().size() >= 5; },
                                              std::chrono::seconds(10)));
                return f.cmdCancelAll.userClick();
            }
            ASSERT_TRUE(toolkit.waitUntil([&] { return !f.isShown(); }, std::chrono::seconds(20)));
        });
    };
    runCommand();
    EXPECT_EQ(ui::PagePrefetch::current(), nullptr);  // closed with the run: its transfers ended
    EXPECT_EQ(countRows(gdbPath(), "DailyFlow"), 2 * 20);
    EXPECT_FALSE(observer.report);
    // A request that went out just before the cancel may still be on its way to the service's
    // threads; once those have arrived, nothing more does.
    const auto settle = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QCoreApplication::processEvents();
    };
    settle();
    const auto asked = service->requests().size();
    EXPECT_LE(asked, 7u);  // the current gage and four ahead, at most
    settle();
    settle();
    EXPECT_EQ(service->requests().size(), asked);
    service->reset();  // ends the stall
}

}  // namespace
}  // namespace durv::test
