// The local test data service itself: the page it builds from a fixture, the period filter,
// the unknown site, the request log and the control of its faults.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "support/test_service.h"

#include <algorithm>
#include <map>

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

TEST_F(ServiceTest, RetryFaultsSendRetryAfterAndClearAfterTheirTries) {
    TestService svc(dir.path());
    FaultOptions twice;
    twice.times = 2;
    svc.setFault(ServiceFault::Status429, twice);
    for (int i = 0; i < 2; ++i) {
        HttpAnswer a = svc.fetch("GET", "/durv/discharge?site_no=01234567");
        EXPECT_EQ(a.status, 429);
        EXPECT_NE((a.head + "\r\n").find("\r\nRetry-After: 1\r\n"), std::string::npos) << a.head;
    }
    EXPECT_EQ(svc.fetch("GET", "/durv/discharge?site_no=01234567").status, 200);
    FaultOptions dated30;
    dated30.retryAfter = "date+30";
    svc.setFault(ServiceFault::Status503, dated30);
    const HttpAnswer dated = svc.fetch("GET", "/durv/discharge?site_no=01234567");
    EXPECT_EQ(dated.status, 503);
    EXPECT_NE((dated.head + "\r\n").find(" GMT\r\n", dated.head.find("Retry-After: ")), std::string::npos)
        << dated.head;
}

// The features interface: the same days as the rdb page, in pages linked by next links, in an
// order that is not the days'.
class FeaturesServiceTest : public ServiceTest {
protected:
    static std::string items(const std::string& site, const std::string& extra = "limit=10") {
        return "/collections/daily/items?monitoring_location_id=USGS-" + site +
               "&parameter_code=00060&statistic_id=00003&time=2000-01-01/2000-12-31&f=json&" + extra;
    }
    static nlohmann::json get(const TestService& svc, const std::string& target, int status = 200) {
        HttpAnswer a = svc.fetch("GET", target);
        EXPECT_EQ(a.status, status) << target << "\n" << a.body;
        return nlohmann::json::parse(a.body);
    }
    static std::string nextOf(const nlohmann::json& page) {
        for (const auto& link : page.at("links"))
            if (link.at("rel") == "next") return link.at("href").get<std::string>();
        return {};
    }
};

TEST_F(FeaturesServiceTest, PagesFollowedToTheEndHoldEveryDayOnceShuffled) {
    TestService svc(dir.path());
    svc.setPaging(3);
    std::vector<std::string> days;
    std::map<std::string, nlohmann::json> properties;
    std::string target = items("01234567", "limit=10000");
    int pages = 0;
    while (!target.empty()) {
        const auto page = get(svc, target);
        ++pages;
        EXPECT_EQ(page.at("type"), "FeatureCollection");
        EXPECT_EQ(page.at("numberMatched"), 4);
        EXPECT_EQ(page.at("numberReturned"), page.at("features").size());
        for (const auto& f : page.at("features")) {
            days.push_back(f.at("properties").at("time"));
            properties[days.back()] = f.at("properties");
        }
        target = nextOf(page);
        if (!target.empty()) target = target.substr(target.find("/collections"));
    }
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(std::set<std::string>(days.begin(), days.end()),
              (std::set<std::string>{"2000-01-30", "2000-01-31", "2000-02-01", "2000-02-02"}));
    EXPECT_EQ(days.size(), 4u);
    EXPECT_FALSE(std::is_sorted(days.begin(), days.end()));
    EXPECT_EQ(properties["2000-01-31"].at("value"), "11");
    EXPECT_EQ(properties["2000-01-31"].at("unit_of_measure"), "ft^3/s");
    EXPECT_EQ(properties["2000-01-31"].at("monitoring_location_id"), "USGS-01234567");
    EXPECT_TRUE(properties["2000-01-31"].at("qualifier").is_null());
    EXPECT_TRUE(properties["2000-02-02"].at("value").is_null());
    EXPECT_EQ(properties["2000-02-02"].at("qualifier"), nlohmann::json::array({"ICE"}));
}

TEST_F(FeaturesServiceTest, UnknownSitesGiveAnEmptyCollectionAndBadParametersAJsonError) {
    TestService svc(dir.path());
    const auto empty = get(svc, items("99999999"));
    EXPECT_TRUE(empty.at("features").empty());
    EXPECT_EQ(empty.at("numberMatched"), 0);
    EXPECT_EQ(nextOf(empty), "");
    const auto error = get(svc, items("01234567", "limit=0"), 400);
    EXPECT_EQ(error.at("code"), "InvalidParameterValue");
    EXPECT_TRUE(error.at("description").is_string());
    svc.setFault(ServiceFault::Status503);
    EXPECT_EQ(get(svc, items("01234567"), 503).at("code"), "ServiceUnavailable");
}

// A list of sites in monitoring_location_id gets every listed site's days (a site listed
// twice once, an unknown one none), across pages; a server that does not take lists answers
// the same list with nothing, while each site alone still has its days.
TEST_F(FeaturesServiceTest, AListOfSitesGetsTheirDaysUnlessListsAreOff) {
    writeFile(dir.path() / "07654321.rdb",
              "agency_cd\tsite_no\tdatetime\tv\tv_cd\n5s\t15s\t20d\t14n\t10s\n"
              "USGS\t07654321\t2000-01-31\t7\tP\n"
              "USGS\t07654321\t2000-02-01\t8\tP\n");
    TestService svc(dir.path());
    svc.setPaging(4);
    const std::string list = "01234567,USGS-99999999,USGS-07654321,USGS-01234567";
    std::map<std::string, int> daysOf;
    int pages = 0;
    for (std::string target = items(list, "limit=100"); !target.empty(); ++pages) {
        const auto page = get(svc, target);
        for (const auto& f : page.at("features")) ++daysOf[f.at("properties").at("monitoring_location_id")];
        target = nextOf(page);
        if (!target.empty()) target = target.substr(target.find("/collections"));
    }
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(daysOf, (std::map<std::string, int>{{"USGS-01234567", 4}, {"USGS-07654321", 2}}));
    FeaturesServer noLists;
    noLists.lists = false;
    svc.setFeaturesServer(noLists);
    EXPECT_TRUE(get(svc, items(list)).at("features").empty());
    EXPECT_EQ(get(svc, items("07654321")).at("features").size(), 2u);
}

TEST_F(FeaturesServiceTest, LoopsUnitsAndTheMissingCount) {
    TestService svc(dir.path());
    svc.setPaging(2, false);
    EXPECT_FALSE(get(svc, items("01234567")).contains("numberMatched"));
    svc.setFault(ServiceFault::NextLoop);
    const auto looped = get(svc, items("01234567"));
    EXPECT_EQ(nextOf(looped).substr(nextOf(looped).find("/collections")), items("01234567"));
    svc.setFault(ServiceFault::NextEndless);
    const std::string next = nextOf(get(svc, items("01234567")));
    const std::string after = nextOf(get(svc, next.substr(next.find("/collections"))));
    EXPECT_NE(after, next);
    EXPECT_FALSE(after.empty());
    svc.setFault(ServiceFault::OtherUnit);
    EXPECT_EQ(get(svc, items("01234567")).at("features").at(0).at("properties").at("unit_of_measure"), "m^3/s");
}

// The service sends an answer it made before again (for the benchmarks' sake) only while the
// fixture page, the record changes and the settings it was made from are the same.
TEST_F(ServiceTest, AnswersSentAgainFollowTheirPageTheRecordAndTheSettings) {
    const std::pair<std::string, bool> cases[] = {  // the target, whether the paging setting shapes it
        {"/durv/discharge?site_no=01234567", false},
        {"/collections/daily/items?monitoring_location_id=USGS-01234567&parameter_code=00060&statistic_id=00003&limit=100",
         true}};
    for (const auto& [target, paged] : cases) {
        TestService svc(dir.path());
        const auto body = [&] { return svc.fetch("GET", target).body; };
        const std::string first = body();
        EXPECT_EQ(body(), first) << target;
        std::ofstream(dir.path() / "01234567.rdb", std::ios::app) << "USGS\t01234567\t2000-02-03\t13\tP\n";
        EXPECT_NE(body().find("2000-02-03"), std::string::npos) << target;
        svc.changeRecord("", 1);
        EXPECT_NE(body().find("2000-02-04"), std::string::npos) << target;
        // Back to the page, and another change: as many changes as before, not the same ones.
        svc.originalRecord();
        EXPECT_EQ(body().find("2000-02-04"), std::string::npos) << target;
        svc.changeRecord("2000-12-31", 0);
        const std::string approved = body();
        EXPECT_EQ(approved.find("2000-02-04"), std::string::npos) << target;
        EXPECT_NE(approved.find("14.3"), std::string::npos) << target;  // 13, approved and revised
        svc.setPaging(2);
        EXPECT_EQ(body().size() < approved.size(), paged) << target;
        svc.originalRecord();
        SetUp();  // the fixture page as it was, for the next target
    }
}

TEST_F(ServiceTest, LogsTheApiKeyOfEachRequest) {
    TestService svc(dir.path());
    svc.fetch("GET", "/durv/discharge?site_no=01234567");
    EXPECT_EQ(svc.apiKeys(), std::vector<std::string>{"-"});
}

}  // namespace
}  // namespace durv::test
