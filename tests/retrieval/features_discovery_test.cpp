// What the run learns of a features server from its documents, and the server it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "gis/error.h"
#include "retrieval/features_discovery.h"

namespace durv {
namespace {

using ::testing::HasSubstr;

// A server of canned documents; any other address answers 404.
struct CannedServer {
    // Keys are whole addresses, query included, and are compared as exact text: "/collections"
    // would miss the document stored under "/collections?f=json" and get the 404.
    std::map<std::string, std::string> documents;
    std::vector<std::string> asked;
    DocumentFetcher fetcher() {
        // The returned function keeps a pointer to this object, so the server must stay in place
        // for as long as the fetcher is used.
        return [this](const std::string& url) {
            asked.push_back(url);
            const auto it = documents.find(url);
            return it == documents.end() ? FetchedDocument{404, "{}", "", false} : FetchedDocument{200, it->second, "", false};
        };
    }
};

const std::string kRoot = "https://h/api/v1";

// Builds a chain of documents that lead to one another by links: landing page, list of
// collections, one collection, its queryables and the API description. The list's ids are fixed,
// so collectionId decides only which collection document exists. An empty queryables or api leaves
// that document out, and its address then answers 404.
CannedServer server(const std::string& collectionId, const std::string& queryables, const std::string& api) {
    CannedServer s;
    // The slash at the end matters: "collections?f=json" resolved against ".../api/v1/" gives
    // ".../api/v1/collections?f=json", while against ".../api/v1" it would lose the "v1".
    s.documents[kRoot + "/"] =
        R"({"links":[{"rel":"data","href":"collections?f=json","type":"application/json"},)"
        R"({"rel":"service-desc","href":"/api/v1/openapi","type":"application/vnd.oai.openapi+json;version=3.0"}]})";
    s.documents[kRoot + "/collections?f=json"] = R"({"collections":[{"id":"monitoring-locations"},{"id":"continuous"}]})";
    s.documents[kRoot + "/collections/" + collectionId + "?f=json"] =
        R"({"id":")" + collectionId + R"(","links":[{"rel":"items","href":")" + collectionId + R"(/items?f=json","type":"application/geo+json"}]})";
    if (!queryables.empty()) s.documents[kRoot + "/collections/daily/queryables"] = queryables;
    if (!api.empty()) s.documents[kRoot + "/openapi"] = api;
    return s;
}

TEST(FeaturesDiscovery, ReadsThePeriodParameterThePageSizeAndWhatMayBeLeftOut) {
    auto s = server("daily", R"({"properties":{"monitoring_location_id":{},"time":{}}})",
                    R"({"paths":{"/collections/{collectionId}/items":{"get":{"parameters":[
                         {"$ref":"#/components/parameters/limit"},{"name":"time","in":"query","schema":{"type":"string","format":"date"}},
                         {"name":"skipGeometry","in":"query"}]}}},
                       "components":{"parameters":{"limit":{"name":"limit","in":"query","schema":{"type":"integer","maximum":500}}}}})");
    // The default SeriesChoice stands for collection daily, parameter 00060 and statistic 00003,
    // as the address expected below shows.
    const auto found = discoverFeaturesApi(kRoot, SeriesChoice{}, s.fetcher());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->form.itemsUrl, kRoot + "/collections/daily/items?f=json");
    EXPECT_EQ(found->form.periodParameter, "datetime");  // time here is a property's filter: a day
    // The description gives limit only as a $ref, so the 500 is found only if the reference is
    // followed into components.
    EXPECT_EQ(found->form.limit, 500);
    EXPECT_EQ(found->form.largestLimit, 500);
    EXPECT_TRUE(found->form.skipGeometry);
    EXPECT_FALSE(found->form.properties);
    EXPECT_TRUE(found->form.formatParameter);
    // The items link already carries "?f=json", so the filters must be joined with "&" and not
    // with a second "?".
    const std::string url = FeaturesUrl(found->form, "USGS", "01646500", "2000-01-01", "2000-01-31", SeriesChoice{});
    EXPECT_EQ(url, kRoot + "/collections/daily/items?f=json&monitoring_location_id=USGS-01646500&parameter_code=00060"
                           "&statistic_id=00003&datetime=2000-01-01/2000-01-31&limit=500&skipGeometry=true");
}

TEST(FeaturesDiscovery, RefusesARootWithoutTheCollectionOrWithoutAFilterBySite) {
    // Turns the outcome into text so that refusals and acceptance can be compared alike. The
    // result itself is dropped: "accepted" means only that no HostError was thrown.
    const auto failure = [](CannedServer s) {
        try {
            discoverFeaturesApi(kRoot, SeriesChoice{}, s.fetcher());
        } catch (const HostError& e) {
            return e.description();
        }
        return std::string("accepted");
    };
    EXPECT_THAT(failure(server("other", "", "")),
                HasSubstr("has no collection \"daily\"; it offers monitoring-locations, continuous"));
    // These queryables exist but name only time, with no monitoring_location_id, which is a
    // different case from having no queryables at all.
    EXPECT_THAT(failure(server("daily", R"({"properties":{"time":{}}})", "")),
                HasSubstr("cannot filter its collection \"daily\" by site"));
    CannedServer none;
    EXPECT_THAT(failure(none), HasSubstr("did not answer with the landing page of an OGC API (HTTP 404)"));
    // Without queryables every feature's site is still checked: the run goes on.
    EXPECT_EQ(failure(server("daily", "", "")), "accepted");
}

}  // namespace
}  // namespace durv
