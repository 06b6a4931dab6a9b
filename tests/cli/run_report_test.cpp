// The run report's cases and texts.
#include "command/run_report.h"

#include <gtest/gtest.h>

namespace durv {
namespace {

struct ReportCaseRow {
    const char* name;
    RunTotals totals;
    ReportCase kind;
    const char* title;
    ui::Icon icon;
    const char* text;
};

void PrintTo(const ReportCaseRow& row, std::ostream* os) { *os << row.name; }

class RunReportTest : public ::testing::TestWithParam<ReportCaseRow> {};

TEST_P(RunReportTest, ComposesTheMessage) {
    const auto& row = GetParam();
    const RunReport report = composeRunReport(row.totals);
    EXPECT_EQ(report.kind, row.kind);
    EXPECT_EQ(report.message.title, row.title);
    EXPECT_EQ(report.message.icon, row.icon);
    EXPECT_EQ(report.message.prompt, row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunReportTest,
    ::testing::Values(
        ReportCaseRow{"OneGage365Lines", {{}, 1, 365, 3, 12}, ReportCase::Success, "Data Processed Successfully",
                      ui::Icon::Information, "365 rows created\r\nWeb time: 3 seconds\r\nTable Creation Time: 12 seconds\r\n"},
        ReportCaseRow{"ThirdOfThreeFailed", {{"01646500"}, 2, 730, 1, 2}, ReportCase::Warning,
                      "Warning:  Internet Errors Occurred", ui::Icon::Information,
                      "Errors occurred downloading data for the following gages: \r\n01646500\r\n\r\n"
                      "Data for 2 gages were downloaded successfully."},
        ReportCaseRow{"LastFailedNothingWritten", {{"01646500"}, 0, 0, 0, 0}, ReportCase::Warning,
                      "Warning:  Internet Errors Occurred", ui::Icon::Information,
                      "Errors occurred downloading data for the following gages: \r\n01646500\r\n\r\n"
                      "Data for 0 gages were downloaded successfully."},
        ReportCaseRow{"ExactlyOneSuccessful", {{"01610000", "123456789"}, 1, 10, 0, 0}, ReportCase::Warning,
                      "Warning:  Internet Errors Occurred", ui::Icon::Information,
                      "Errors occurred downloading data for the following gages: \r\n01610000\r\n123456789\r\n\r\n"
                      "Data for 1 gage was downloaded successfully."},
        // A gage whose page held no data lines never sets the error flag but is listed:
        // the warning case still applies although rows were created by other gages.
        ReportCaseRow{"FailedListWinsOverRows", {{"01644000"}, 3, 9000, 4, 5}, ReportCase::Warning,
                      "Warning:  Internet Errors Occurred", ui::Icon::Information,
                      "Errors occurred downloading data for the following gages: \r\n01644000\r\n\r\n"
                      "Data for 3 gages were downloaded successfully."},
        ReportCaseRow{"NothingDownloaded", {{}, 0, 0, 0, 0}, ReportCase::NothingCreated, "", ui::Icon::None,
                      "No time series records created.  Check gage ID or period of record for data retrieval"},
        // Counters beyond the original 16-bit and 32-bit limits print their true values.
        ReportCaseRow{"LargeCounters", {{}, 40000, 3000000000LL, 86500, 90000}, ReportCase::Success,
                      "Data Processed Successfully", ui::Icon::Information,
                      "3000000000 rows created\r\nWeb time: 86500 seconds\r\nTable Creation Time: 90000 seconds\r\n"},
        ReportCaseRow{"LargeSuccessfulCount", {{"01"}, 40000, 1, 0, 0}, ReportCase::Warning,
                      "Warning:  Internet Errors Occurred", ui::Icon::Information,
                      "Errors occurred downloading data for the following gages: \r\n01\r\n\r\n"
                      "Data for 40000 gages were downloaded successfully."}),
    [](const auto& test) { return std::string(test.param.name); });

// The details list every gage visited, with its outcome, rows and reason, in the lines
// `durv run` prints; the message's own text stays as it is.
TEST(RunReportDetails, ListEveryGageWithItsOutcomeRowsAndReason) {
    RunTotals totals{{"01638500", "01644000"}, 1, 1249, 3, 2};
    auto gage = [](std::int64_t position, const char* site, GageOutcome outcome, std::int64_t rows,
                   const char* failure) {
        GageProgress g;
        g.position = position;
        g.count = 4;
        g.siteNumber = site;
        g.outcome = outcome;
        g.rows = rows;
        g.failure = failure;
        return g;
    };
    totals.gages = {gage(1, "01636500", GageOutcome::Written, 1249, ""),
                    gage(2, "01638500", GageOutcome::DownloadFailed, 0, "Connection refused"),
                    gage(3, "01644000", GageOutcome::NoDataLines, 0, ""), gage(4, "", GageOutcome::Skipped, 0, "")};
    const RunReport report = composeRunReport(totals);
    EXPECT_EQ(report.message.prompt,
              "Errors occurred downloading data for the following gages: \r\n01638500\r\n01644000\r\n\r\n"
              "Data for 1 gage was downloaded successfully.");
    EXPECT_EQ(report.message.details,
              "gage 1/4 01636500: written, 1249 rows\r\n"
              "gage 2/4 01638500: failed, the page was not downloaded (Connection refused)\r\n"
              "gage 3/4 01644000: failed, the service sent no data for it in the period (unknown site or no record)\r\n"
              "gage 4/4: skipped, no site number or feature ID\r\n");

    totals.failedGages.clear();
    totals.gages.resize(1);
    EXPECT_EQ(composeRunReport(totals).message.details, "gage 1/4 01636500: written, 1249 rows\r\n");
    EXPECT_EQ(composeRunReport(RunTotals{}).message.details, "");
}

}  // namespace
}  // namespace durv
