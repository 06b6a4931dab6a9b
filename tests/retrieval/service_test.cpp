// The local test data service itself: the page it builds from a fixture, the period filter,
// the unknown site, the request log and the control of its faults.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "support/test_service.h"

namespace durv::test {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(dir.path() / "01234567.rdb",
                  "# comment one\n#\nagency_cd\tsite_no\tdatetime\tv\tv_cd\n5s\t15s\t20d\t14n\t10s\n"
                  "USGS\t01234567\t2000-01-30\t10\tA\n"
                  "USGS\t01234567\t2000-01-31\t11\tA\n"
                  "USGS\t01234567\t2000-02-01\t12\tA\n"
                  "USGS\t01234567\t2000-02-02\t\tIce\n");
    }
    TempDir dir;
};

TEST_F(ServiceTest, AnswersTheHeadAndTheDaysOfThePeriod) {
    TestService svc(dir.path());
    HttpAnswer a = svc.fetch("GET", "/durv/discharge?site_no=01234567&begin_date=2000-01-31&end_date=2000-02-01");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body,
              "# comment one\n#\nagency_cd\tsite_no\tdatetime\tv\tv_cd\n5s\t15s\t20d\t14n\t10s\n"
              "USGS\t01234567\t2000-01-31\t11\tA\n"
              "USGS\t01234567\t2000-02-01\t12\tA\n");
}

TEST_F(ServiceTest, APeriodWithoutDaysGivesTheHeadOnly) {
    TestService svc(dir.path());
    HttpAnswer a = svc.fetch("GET", "/durv/discharge?site_no=01234567&begin_date=1990-01-01&end_date=1990-12-31");
    EXPECT_EQ(lines(a.body).size(), 4u);
}

TEST_F(ServiceTest, UnknownAndUnsafeSitesGetTheNoDataPage) {
    TestService svc(dir.path());
    for (const char* site : {"99999999", "..%2F01234567", "0123%26format%3Dhtml", ""}) {
        HttpAnswer a = svc.fetch("GET", std::string("/durv/discharge?site_no=") + site + "&begin_date=2000-01-01");
        EXPECT_EQ(a.status, 200) << site;
        EXPECT_EQ(a.body.rfind("No sites/data found", 0), 0u) << site;
    }
}

TEST_F(ServiceTest, LogsEveryDischargeRequestExactlyAndNoControlRequest) {
    TestService svc(dir.path());
    svc.fetch("GET", "/durv/discharge?site_no=01234567&rdb_compression=&x=%20");
    svc.setFault(ServiceFault::None);
    svc.fetch("GET", "/elsewhere");
    EXPECT_EQ(svc.requests(), (std::vector<std::string>{"/durv/discharge?site_no=01234567&rdb_compression=&x=%20", "/elsewhere"}));
    svc.reset();
    EXPECT_TRUE(svc.requests().empty());
}

TEST_F(ServiceTest, StatusFaultsAnswerAnHtmlErrorPage) {
    TestService svc(dir.path());
    for (auto [fault, status] : {std::pair{ServiceFault::Status404, 404}, {ServiceFault::Status500, 500}, {ServiceFault::Status503, 503}}) {
        svc.setFault(fault);
        HttpAnswer a = svc.fetch("GET", "/durv/discharge?site_no=01234567");
        EXPECT_EQ(a.status, status);
        EXPECT_NE(a.head.find("Content-Type: text/html"), std::string::npos);
        EXPECT_EQ(a.body.rfind("<!DOCTYPE html>", 0), 0u);
    }
}

TEST_F(ServiceTest, AFaultForOneSiteLeavesTheOthersAlone) {
    writeFile(dir.path() / "07654321.rdb", "# c\nh\nf\nUSGS\t07654321\t2000-01-01\t1\tA\n");
    TestService svc(dir.path());
    svc.setFault(ServiceFault::Status500, "07654321");
    EXPECT_EQ(svc.fetch("GET", "/durv/discharge?site_no=07654321").status, 500);
    EXPECT_EQ(svc.fetch("GET", "/durv/discharge?site_no=01234567").status, 200);
}

TEST_F(ServiceTest, TruncateAnnouncesMoreThanItSends) {
    TestService svc(dir.path());
    svc.setFault(ServiceFault::Truncate);
    HttpAnswer a = svc.fetch("GET", "/durv/discharge?site_no=01234567");
    const auto pos = a.head.find("Content-Length: ");
    ASSERT_NE(pos, std::string::npos);
    EXPECT_LT(a.body.size(), std::stoul(a.head.substr(pos + 16)));
}

TEST_F(ServiceTest, LargeSendsAtLeastTheAskedSizeChunked) {
    TestService svc(dir.path());
    svc.setFault(ServiceFault::Large, {}, 200000);
    HttpAnswer a = svc.fetch("GET", "/durv/discharge?site_no=01234567");
    EXPECT_NE(a.head.find("Transfer-Encoding: chunked"), std::string::npos);
    EXPECT_GT(a.body.size(), 200000u);
}

}  // namespace
}  // namespace durv::test
