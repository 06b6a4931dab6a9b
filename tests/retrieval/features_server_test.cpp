// The test service's features interface as an OGC API – Features server: GDAL's own client
// reads it, its documents say what a client needs, and its switches make it answer as
// servers that page, link and filter otherwise do.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <gdal.h>
#include <ogr_api.h>
#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "support/test_service.h"

namespace durv::test {
namespace {

using nlohmann::json;

// The features of one layer of an OAPIF data set, read to the end by GDAL's driver.
std::int64_t featuresReadByGdal(const std::string& apiRoot, const char* layer) {
    // Drivers have to be registered before GDALOpenEx, or the open finds none for the OAPIF prefix
    // and the function returns -1. Calling it again on later reads does no harm.
    GDALAllRegister();
    const std::string name = "OAPIF:" + apiRoot;
    GDALDatasetH ds = GDALOpenEx(name.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    // The two failures get negative numbers, which a count can't be: -1 when the data set doesn't
    // open, -2 when it opens without the named layer. A failed comparison in the test then shows
    // which of the two happened.
    if (!ds) return -1;
    std::int64_t count = 0;
    if (OGRLayerH lyr = GDALDatasetGetLayerByName(ds, layer)) {
        // The caller owns each feature that OGR_L_GetNextFeature returns, so the loop's step
        // destroys it before the next one is fetched. Reading on until null is what makes the
        // driver go past the first page.
        for (OGRFeatureH f; (f = OGR_L_GetNextFeature(lyr)) != nullptr; OGR_F_Destroy(f)) ++count;
    } else {
        count = -2;
    }
    // The layer handle belongs to the data set and goes with it, so it is not freed on its own and
    // must not be used after this.
    GDALClose(ds);
    return count;
}

// Data lines of the fixture pages (every line after the comments, header and format lines).
std::int64_t fixtureDays(const std::filesystem::path& dir) {
    std::int64_t days = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path());
        // Counts down the header and format lines, and starts again at 2 for each file. A page
        // with one comment, the two head lines and four data lines adds 4 to the days.
        int head = 2;
        for (std::string line; std::getline(in, line);) {
            // Comments are skipped before the countdown, so the number of them above the header
            // doesn't matter.
            if (line.rfind('#', 0) == 0) continue;
            if (head > 0) --head;
            else ++days;
        }
    }
    return days;
}

// Gives each test a fresh folder with the pages of two stations and the helpers to ask a service
// about them. Tests that pass dir.path() to TestService count on these exact days: four for
// 01234567, from 2000-01-30 to 2000-02-02, and one for 07654321. The expected numbers below change
// if the pages do.
class FeaturesServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stream is a temporary and closes at the end of the statement, so the page is
        // complete before a service reads it. The last of the four days has an empty value, and
        // still counts as a feature in the tests below.
        std::ofstream(dir.path() / "01234567.rdb", std::ios::binary)
            << "# comment\nagency_cd\tsite_no\tdatetime\tv\tv_cd\n5s\t15s\t20d\t14n\t10s\n"
               "USGS\t01234567\t2000-01-30\t10\tA\nUSGS\t01234567\t2000-01-31\t11\tA\n"
               "USGS\t01234567\t2000-02-01\t12\tA\nUSGS\t01234567\t2000-02-02\t\tIce\n";
        // This station's one day, 2000-01-31, lies inside the period that the filter test asks
        // for. It therefore turns up as an extra feature as soon as the station filter is dropped.
        std::ofstream(dir.path() / "07654321.rdb", std::ios::binary)
            << "agency_cd\tsite_no\tdatetime\tv\tv_cd\n5s\t15s\t20d\t14n\t10s\nUSGS\t07654321\t2000-01-31\t5\tP\n";
    }
    // A wrong status is reported with the body but doesn't stop the test. Parsing is told not to
    // throw, so a body that isn't JSON gives a discarded value, and the first at() on it throws
    // instead.
    json get(const TestService& svc, const std::string& target, int status = 200) const {
        const HttpAnswer a = svc.fetch("GET", target);
        EXPECT_EQ(a.status, status) << target << "\n" << a.body;
        return json::parse(a.body, nullptr, false);
    }
    // Narrows the request to one station, parameter and statistic, which leaves one feature a day.
    // The text ends in an ampersand, so extra starts with a bare name=value.
    static std::string items(const std::string& extra) {
        return "/ogcapi/v0/collections/daily/items?monitoring_location_id=USGS-01234567&parameter_code=00060"
               "&statistic_id=00003&" + extra;
    }
    // Returns the first link with the relation, or an empty string when there is none; the paging
    // test uses that to recognise the last page. A document without a links member makes at()
    // throw.
    static std::string linkOf(const json& doc, const std::string& rel) {
        for (const auto& l : doc.at("links"))
            if (l.at("rel") == rel) return l.at("href");
        return {};
    }
    TempDir dir;
};

TEST_F(FeaturesServerTest, GdalsClientReadsEveryFeatureWhateverTheRootAndPaging) {
    TestService svc;  // the tests' own fixture pages
    // Nine series a day (tests/service/daily_series.py): the daily mean, maximum and minimum of
    // discharge, gage height and water temperature.
    const std::int64_t expected = 9 * fixtureDays(TestService::defaultFixturesDir());
    // Stops here when the pages are missing or empty. Otherwise a client that read nothing would
    // match an expected 0.
    ASSERT_GT(expected, 0);
    struct Case {
        const char* root;
        const char* paging;
        int pageSize;
    };
    // The cases vary the root (none, without and with a trailing slash), the paging and the page
    // size together. The total must stay the same, so a feature lost or repeated at a page
    // boundary shows up as a wrong count.
    for (const Case c : {Case{"", "cursor", 50000}, Case{"/ogcapi/v0", "offset", 7}, Case{"/ogcapi/v0/", "cursor", 13}}) {
        // A new object each round starts from the defaults, so no switch carries over from the
        // case before, though the service itself is shared.
        FeaturesServer server;
        server.paging = c.paging;
        svc.setFeaturesServer(server);
        svc.setPaging(c.pageSize);
        EXPECT_EQ(featuresReadByGdal(svc.baseUrl() + c.root, "daily"), expected) << c.root << " " << c.paging;
    }
}

TEST_F(FeaturesServerTest, ItsDocumentsSayWhatAClientNeeds) {
    TestService svc(dir.path());
    FeaturesServer server;
    server.largestLimit = 500;
    svc.setFeaturesServer(server);
    const json landing = get(svc, "/ogcapi/v0/");
    // rfind with position 0 is a starts-with test. A missing relation gives an empty link, for
    // which rfind returns npos, so the same line also fails when the link isn't there.
    for (const char* rel : {"self", "conformance", "data", "service-desc"})
        EXPECT_EQ(linkOf(landing, rel).rfind(svc.baseUrl() + "/ogcapi/v0/", 0), 0u) << rel;
    const auto conforms = get(svc, "/ogcapi/v0/conformance").at("conformsTo");
    EXPECT_NE(std::find(conforms.begin(), conforms.end(), "http://www.opengis.net/spec/ogcapi-features-1/1.0/conf/geojson"),
              conforms.end());
    const json collections = get(svc, "/ogcapi/v0/collections");
    std::set<std::string> ids;
    for (const auto& c : collections.at("collections")) ids.insert(c.at("id").get<std::string>());
    ASSERT_TRUE(ids.count("daily"));
    EXPECT_TRUE(ids.count("continuous"));
    const json daily = get(svc, "/ogcapi/v0/collections/daily");
    // The interval spans the days of both stations: 01234567 sets both ends, and the single day of
    // 07654321 falls between them.
    EXPECT_EQ(daily.at("extent").at("temporal").at("interval").at(0),
              json::array({"2000-01-30T00:00:00Z", "2000-02-02T00:00:00Z"}));
    EXPECT_TRUE(get(svc, "/ogcapi/v0/collections/daily/queryables").at("properties").contains("monitoring_location_id"));
    const json api = get(svc, "/ogcapi/v0/api");
    std::map<std::string, json> parameters;
    // Keyed by name so the checks below can look up single parameters, whatever order the document
    // lists them in.
    for (const auto& p : api.at("paths").at("/collections/daily/items").at("get").at("parameters"))
        parameters[p.at("name")] = p;
    EXPECT_EQ(parameters.at("limit").at("schema").at("maximum"), 500);
    for (const char* name : {"time", "skipGeometry", "properties", "monitoring_location_id"})
        EXPECT_TRUE(parameters.count(name)) << name;
    EXPECT_FALSE(parameters.count("datetime"));  // taken, but the document names the service's own
    // The service's own time takes a period; a property's filter (below) takes a day.
    EXPECT_FALSE(parameters.at("time").at("schema").contains("format"));

    // The second half turns the switches the other way and expects the documents to follow. These
    // requests leave out /ogcapi/v0, so they also show that the collections and the API document
    // are served from the bare root.
    server.hide = "monitoring_location_id";
    server.ownTime = false;
    server.skip = false;
    svc.setFeaturesServer(server);
    EXPECT_FALSE(get(svc, "/collections/daily/queryables").at("properties").contains("monitoring_location_id"));
    // Without this the names from the first document would still be in the map, and the checks
    // that they are gone would fail.
    parameters.clear();
    const json api2 = get(svc, "/api");
    for (const auto& p : api2.at("paths").at("/collections/daily/items").at("get").at("parameters"))
        parameters[p.at("name")] = p;
    for (const char* name : {"skipGeometry", "properties", "monitoring_location_id"})
        EXPECT_FALSE(parameters.count(name)) << name;
    EXPECT_TRUE(parameters.count("datetime"));
    // With the service's own time switched off, time is described as a property holding a day, and
    // datetime takes its place as the parameter for periods.
    EXPECT_EQ(parameters.at("time").at("schema").at("format"), "date");
    EXPECT_EQ(get(svc, "/ogcapi/v0/collections/nothing", 404).at("code"), "NotFound");
}

// Each switch lets features through that the request filtered out.
TEST_F(FeaturesServerTest, AnIgnoredFilterLetsFeaturesThroughThatWereNotAskedFor) {
    TestService svc(dir.path());
    // ignore and hide are the values given to the server's switches, and notAsked recognises a
    // feature that the full request should have kept out.
    struct Case {
        const char* ignore;
        const char* hide;
        std::function<bool(const json&)> notAsked;
    };
    // The days are written year first with fixed widths, so comparing them as text gives the order
    // of the dates: 2000-01-30 sorts before 2000-01-31.
    const auto day = [](const json& p) { return p.at("time").get<std::string>(); };
    // The case that hides monitoring_location_id looks for the station number in time_series_id
    // instead, so its check doesn't depend on the hidden property.
    const std::vector<Case> cases = {
        {"site", "", [](const json& p) { return p.at("monitoring_location_id") != "USGS-01234567"; }},
        {"", "monitoring_location_id", [](const json& p) { return p.at("time_series_id").get<std::string>().find("01234567") == std::string::npos; }},
        {"parameter", "", [](const json& p) { return p.at("parameter_code") != "00060"; }},
        {"statistic", "", [](const json& p) { return p.at("statistic_id") != "00003"; }},
        {"period", "", [&](const json& p) { return day(p) < "2000-01-31" || day(p) > "2000-02-01"; }},
    };
    for (const Case& c : cases) {
        // The round with false is the control: with default switches nothing unasked may come
        // back. Only then does an extra feature in the second round prove that the switch let it
        // through.
        for (const bool ignored : {false, true}) {
            FeaturesServer server;
            if (ignored) server.ignore = c.ignore, server.hide = c.hide;
            svc.setFeaturesServer(server);
            int asked = 0, notAsked = 0;
            // The five fixture days at nine series each make at most 45 features, so a limit of
            // 100 keeps everything on one page even when a filter is ignored.
            const json page = get(svc, items("time=2000-01-31/2000-02-01&limit=100"));
            for (const auto& f : page.at("features"))
                ++(c.notAsked(f.at("properties")) ? notAsked : asked);
            // The period covers 2000-01-31 and 2000-02-01, so two features match in both rounds.
            // An ignored filter may add features but must not lose these.
            EXPECT_EQ(asked, 2) << c.ignore << c.hide << ignored;
            EXPECT_EQ(notAsked > 0, ignored) << c.ignore << c.hide;
        }
    }
}

TEST_F(FeaturesServerTest, NextLinksAreWrittenAsAskedAndPageByCursorOrOffset) {
    TestService svc(dir.path());
    struct Case {
        const char* links;
        const char* paging;
        std::string prefix;
    };
    const std::string itemsPath = "/ogcapi/v0/collections/daily/items?";
    // The five forms run from a full address to one relative to the page itself. Each prefix is
    // what the next link must begin with, and the paging name changes from case to case.
    for (const Case& c : {Case{"absolute", "cursor", svc.baseUrl() + itemsPath}, Case{"path", "offset", itemsPath},
                          Case{"query", "cursor", "?"}, Case{"items", "offset", "items?"},
                          Case{"dotdot", "cursor", "../daily/items?"}}) {
        FeaturesServer server;
        server.links = c.links;
        server.paging = c.paging;
        svc.setFeaturesServer(server);
        // An open period takes all four days of the series, so a limit of 3 leaves one for a
        // second page and forces a next link.
        const std::string next = linkOf(get(svc, items("time=../..&limit=3")), "next");
        EXPECT_EQ(next.rfind(c.prefix, 0), 0u) << c.links << ": " << next;
        EXPECT_NE(next.find(std::string("&") + c.paging + "=3"), std::string::npos) << next;
        // The second page is requested directly instead of through the link, because most of the
        // link forms would have to be resolved against the page's address first. Cursor and offset
        // both carry the position 3 here.
        const json second = get(svc, items(std::string("time=../..&limit=3&") + c.paging + "=3"));
        // Four days less the three already returned leave one, and the last page has no next link.
        EXPECT_EQ(second.at("numberReturned"), 1);
        EXPECT_EQ(linkOf(second, "next"), "");
    }
}

TEST_F(FeaturesServerTest, PeriodsLimitsAndTheShapeOfPages) {
    TestService svc(dir.path());
    const auto count = [&](const std::string& extra) { return get(svc, items(extra)).at("numberReturned").get<int>(); };
    EXPECT_EQ(count("time=2000-01-31/2000-02-01"), 2);
    EXPECT_EQ(count("datetime=2000-01-31/2000-02-01"), 2);
    // The bound carries a time of day and the end is open, so the 31st, the 1st and the 2nd match
    // and the 30th does not.
    EXPECT_EQ(count("datetime=2000-01-31T00:00:00Z/.."), 3);
    EXPECT_EQ(count("datetime=2000-02-01"), 1);
    EXPECT_EQ(get(svc, items("datetime=yesterday"), 400).at("code"), "InvalidParameterValue");

    FeaturesServer server;
    server.ownTime = false;  // time is then a property like any other: no day equals a period
    server.largestLimit = 100;
    svc.setFeaturesServer(server);
    EXPECT_EQ(count("time=2000-01-31/2000-02-01"), 0);
    // As a plain property, time matches by equality: a single day finds its feature, while the
    // period above finds none. datetime on the next line still takes periods.
    EXPECT_EQ(count("time=2000-01-31"), 1);
    EXPECT_EQ(count("datetime=2000-01-31/2000-02-01"), 2);
    // One above the largest limit is refused with a 400 that names the parameter; it is not
    // quietly cut down to 100.
    EXPECT_NE(get(svc, items("limit=101"), 400).at("description").get<std::string>().find("limit"), std::string::npos);

    const json lean = get(svc, items("skipGeometry=true&properties=time,value"));
    EXPECT_TRUE(lean.at("features").at(0).at("geometry").is_null());
    // Just the two named properties remain. The id is a member of the feature itself and not a
    // property, so it must survive the selection.
    EXPECT_EQ(lean.at("features").at(0).at("properties").size(), 2u);
    EXPECT_FALSE(lean.at("features").at(0).at("id").get<std::string>().empty());
    server.skip = false;
    svc.setFeaturesServer(server);
    // With skip off the same request still succeeds, but both parameters have no effect: the
    // geometry and the other properties come back.
    const json full = get(svc, items("skipGeometry=true&properties=time,value"));
    EXPECT_FALSE(full.at("features").at(0).at("geometry").is_null());
    EXPECT_GT(full.at("features").at(0).at("properties").size(), 2u);

    // Starting over from the defaults drops the limit, the skip and the time switches set above,
    // so they can't affect the checks on empty pages.
    server = FeaturesServer{};
    server.emptyPages = true;
    server.numberMatched = "wrong";
    svc.setFeaturesServer(server);
    const json first = get(svc, items("limit=10"));
    // An empty page with a next link is not the end of the data. Here the four features come only
    // after following the link, and the matched count can't be relied on either.
    EXPECT_TRUE(first.at("features").empty());
    EXPECT_NE(first.at("numberMatched"), 4);
    const std::string next = linkOf(first, "next");
    // get() takes a target without the host, so the link is cut from /ogcapi on before it is
    // fetched.
    EXPECT_EQ(get(svc, next.substr(next.find("/ogcapi"))).at("numberReturned"), 4);
}

}  // namespace
}  // namespace durv::test
