// The features interface's pages: checked, followed, cut when their links never end, and
// turned into the rdb page text in day order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "gis/error.h"
#include "retrieval/features_pages.h"

namespace durv {
namespace {

using ::testing::HasSubstr;

// Nothing is fetched from here, since the tests hand over the page texts themselves. The address
// is the base against which next links are resolved, and the first one that counts as visited.
const std::string kFirst = "http://127.0.0.1:9/collections/daily/items?monitoring_location_id=USGS-01646500&limit=2";

// The value is pasted in as raw JSON, so the caller picks its type: 1.5E2 is a number, "1.10" with
// its quotes a string, null a missing value. The extra text must begin with a comma and comes
// last, so a member repeated there, such as approval_status, stands twice in the object; the tests
// count on the later one being taken.
std::string feature(const std::string& day, const std::string& value, const std::string& extra = "") {
    return R"({"type":"Feature","id":"x","geometry":{"type":"Point","coordinates":[0,0]},"properties":{"time":")" + day +
           R"(","value":)" + value + R"(,"unit_of_measure":"ft^3/s","approval_status":"Approved","qualifier":null,)"
           R"("monitoring_location_id":"USGS-01646500")" + extra + "}}";
}

// numberReturned is derived from the list and so always agrees with it; other members, such as
// numberMatched, come in through more, which must begin with a comma. The self link is present on
// each page built here, so a reader that took any link for the next one would be noticed.
std::string page(const std::vector<std::string>& features, const std::string& next = "", const std::string& more = "") {
    std::string text = R"({"type":"FeatureCollection","features":[)";
    for (std::size_t i = 0; i < features.size(); ++i) text += (i ? "," : "") + features[i];
    text += R"(],"numberReturned":)" + std::to_string(features.size()) + more + R"(,"links":[{"rel":"self","href":"x"})";
    if (!next.empty()) text += R"(,{"rel":"next","href":")" + next + R"("})";
    return text + "]}";
}

// The pages object is changed by the call, so a test can go on with it after "accepted". Only
// HostError is caught; another exception ends the test as a failure.
std::string failureOf(FeaturesPages& pages, const std::string& text) {
    try {
        pages.addPage(text);
    } catch (const HostError& e) {
        return e.description();
    }
    return "accepted";
}

TEST(FeaturesPages, PagesFollowedToTheEndComeOutInDayOrderAsRdbText) {
    FeaturesPages pages("USGS", "01646500", kFirst, {});
    // The page holds two features but announces three matches, and its days are in reverse order.
    // The next link has only a path, so scheme, host and port must come from kFirst.
    const std::string next = pages.addPage(page({feature("2000-01-03", R"("1.10")"), feature("2000-01-01", "null")},
                                                "/collections/daily/items?cursor=2", R"(,"numberMatched":3)"));
    EXPECT_EQ(next, "http://127.0.0.1:9/collections/daily/items?cursor=2");
    EXPECT_EQ(pages.numberMatched(), 3);
    // The empty string returned for a page without a next link is the sign that the list has
    // ended.
    EXPECT_EQ(pages.addPage(page({feature("2000-01-02", "12.5", R"(,"qualifier":["ICE","e"],"approval_status":"Provisional")")})), "");
    EXPECT_EQ(pages.pages(), 2);
    EXPECT_EQ(pages.records(), 3);
    const std::string text = pages.pageText();
    // Comparison starts at the column names, so the wording of the # lines before them is left
    // free. Below, null becomes an empty column, "1.10" sent as a string keeps its last zero, and
    // the code column joins the approval's letter and the qualifiers with colons: Provisional with
    // ICE and e gives P:ICE:e.
    EXPECT_EQ(text.substr(text.find("\r\nagency_cd")),
              "\r\nagency_cd\tsite_no\tdatetime\t01_00060_00003\t01_00060_00003_cd\r\n"
              "5s\t15s\t20d\t14n\t10s\r\n"
              "USGS\t01646500\t2000-01-01\t\tA\r\n"
              "USGS\t01646500\t2000-01-02\t12.5\tP:ICE:e\r\n"
              "USGS\t01646500\t2000-01-03\t1.10\tA\r\n");
    EXPECT_EQ(text.front(), '#');
}

// Numbers of the page keep their value in the shortest form that reads back the same, and the
// data lines handed over in memory are the page text's lines.
TEST(FeaturesPages, NumbersKeepTheirValueAndTheLinesInMemoryAreThePageTexts) {
    FeaturesPages pages("USGS", "01646500", kFirst, {});
    // The value 12345678901 does not fit in 32 bits and must still come out in full, without an
    // exponent; 1.5E2 must come out as 150.
    pages.addPage(page({feature("2000-01-01", "1.5E2"), feature("2000-01-02", "-3"), feature("2000-01-03", "0.1"),
                        feature("2000-01-04", "12345678901")}));
    std::vector<std::string> lines;
    pages.forEachDataLine([&lines](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string>{"USGS\t01646500\t2000-01-01\t150\tA", "USGS\t01646500\t2000-01-02\t-3\tA",
                                               "USGS\t01646500\t2000-01-03\t0.1\tA",
                                               "USGS\t01646500\t2000-01-04\t12345678901\tA"}));
    // Lines are handed over without their line ends, so CR LF is added before they are compared
    // with the end of the page text.
    std::string joined;
    for (const auto& line : lines) joined += line + "\r\n";
    const std::string text = pages.pageText();
    EXPECT_EQ(text.substr(text.size() - joined.size()), joined);
}

// A day that comes again on a later page (after the days so far were looked at in day order)
// is taken once with the same value and refused with another.
TEST(FeaturesPages, ADayAgainIsTakenOnceAndAnotherValueForItRefused) {
    struct Case {
        std::string again;
        const char* says;
    };
    // The third case repeats the value 1 but changes Approved to Provisional: the approval counts
    // as part of what a day holds, so the same number alone does not make it a repeat.
    const Case cases[] = {
        {feature("2000-01-03", "3"), "accepted"},
        {feature("2000-01-03", "4"), "two values for 2000-01-03 (3 and 4)"},
        {feature("2000-01-01", "1", R"(,"approval_status":"Provisional")"), "two values for 2000-01-01"},
    };
    for (const Case& c : cases) {
        FeaturesPages pages("USGS", "01646500", kFirst, {});
        pages.addPage(page({feature("2000-01-03", "3"), feature("2000-01-01", "1"), feature("2000-01-02", "2")}, "?cursor=3"));
        // Asking for the count between the two pages is part of the case: the repeated day then
        // arrives after the first page's days have been read, not together with them.
        EXPECT_EQ(pages.records(), 3);
        // The day 1999-12-31 lies before all those of the first page, so a later page must be able
        // to put a day at the front.
        EXPECT_THAT(failureOf(pages, page({feature("1999-12-31", "0"), c.again})), HasSubstr(c.says)) << c.again;
        if (std::string(c.says) != "accepted") continue;
        std::vector<std::string> days;
        // The day starts at character 14: "USGS" and a tab are 5, the eight digits of the site and
        // a tab are 9 more. An agency or site of another length would move it.
        pages.forEachDataLine([&days](std::string_view line) { days.emplace_back(line.substr(14, 10)); });
        EXPECT_EQ(days, (std::vector<std::string>{"1999-12-31", "2000-01-01", "2000-01-02", "2000-01-03"}));
    }
}

// Days of many years in any order come out in day order, each once.
TEST(FeaturesPages, ManyDaysInAnyOrderComeOutInDayOrder) {
    std::vector<std::string> days;
    // The loops run upwards, so days is already the expected order: 21 years, 12 months and 10
    // days each make 2520 different days. Stopping at day 28 keeps every date real, February's
    // too.
    for (int year = 1890; year <= 2030; year += 7)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 28; day += 3) {
                char text[16];
                // Zero padding gives each day the same ten characters, so that order as text and
                // order in time agree.
                std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
                days.emplace_back(text);
            }
    std::vector<std::string> shuffled = days;
    // The fixed seed makes the shuffle repeat from run to run, so a failure can be reproduced.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::vector<std::string> features;
    for (const auto& day : shuffled) features.push_back(feature(day, "1"));
    FeaturesPages pages("USGS", "01646500", kFirst, {});
    pages.addPage(page(features));
    std::vector<std::string> out;
    pages.forEachDataLine([&out](std::string_view line) { out.emplace_back(line.substr(14, 10)); });
    EXPECT_EQ(out, days);
}

TEST(FeaturesPages, AnEmptyCollectionGivesTheHeadOnly) {
    FeaturesPages pages("USGS", "02035000", kFirst, {});
    // This page has no links member at all, which must read as the end of the list and not as a
    // fault.
    EXPECT_EQ(pages.addPage(R"({"type":"FeatureCollection","features":[],"numberReturned":0,"numberMatched":0})"), "");
    const std::string text = pages.pageText();
    // Three line ends are one # line, the column names and the column formats; any data line would
    // add a fourth.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST(FeaturesPages, NextLinksThatLoopOrNeverEndAreCut) {
    FeaturesPages looped("USGS", "01646500", kFirst, {});
    // The next link is the very address the object was made with, so the loop must be noticed on
    // the first page.
    EXPECT_THAT(failureOf(looped, page({feature("2000-01-01", "1")}, kFirst)), HasSubstr("loop"));

    // The limits are derived from a period of five days, which is what lets the test expect a cut
    // after at most seven pages.
    FeaturesPages endless("USGS", "01646500", kFirst, featuresLimitsForPeriod("2000-01-01", "2000-01-05"));
    std::string failure;
    // Each page names a new cursor, so the check for loops never applies, and it repeats the same
    // day with the same value, which is accepted. Only the limit on pages can stop it; the bound
    // of 100 ends the test if nothing does.
    for (int i = 1; i < 100 && failure.empty(); ++i) {
        try {
            endless.addPage(page({feature("2000-01-01", "1")}, "?cursor=" + std::to_string(i)));
        } catch (const HostError& e) {
            failure = e.description();
        }
    }
    EXPECT_THAT(failure, HasSubstr("do not end"));
    EXPECT_LE(endless.pages(), 7);
}

TEST(FeaturesPages, PagesThatCannotBeRightFailWithTheReason) {
    struct Case {
        std::string text;
        const char* says;
    };
    // Several cases use the extra text to override a member that feature() has already written,
    // such as the unit or the site. In the control character case the \t is a JSON escape: it
    // becomes a real tab only once parsed, and a tab inside a value would split a column of the
    // rdb line.
    const Case cases[] = {
        {"<html>busy</html>", "not a GeoJSON feature collection"},
        {R"({"code":"x","description":"y"})", "not a GeoJSON feature collection"},
        {R"({"type":"FeatureCollection"})", "no list of features"},
        {page({feature("2000-01-01", "1", R"(,"unit_of_measure":"m^3/s")")}), "m^3/s"},
        {page({feature("2000-01-01", "1", R"(,"monitoring_location_id":"USGS-01638500")")}), "USGS-01638500"},
        {page({feature("01/02/2000", "1")}), "not a day"},
        {page({feature("2000-02-30", "1")}), "accepted"},  // the population judges days as on the rdb path
        {page({feature("2000-01-01", R"("1\t2")")}), "control character"},
        {page({feature("2000-01-01", "true")}), "neither a number nor null"},
        {page({feature("2000-01-01", "1")}, "file:///etc/passwd"), "not a web address"},
    };
    for (const Case& c : cases) {
        // Each case gets its own object, so a page refused earlier cannot influence the next
        // result.
        FeaturesPages pages("USGS", "01646500", kFirst, {});
        EXPECT_THAT(failureOf(pages, c.text), HasSubstr(c.says)) << c.text;
    }
}

TEST(FeaturesPages, LinksResolveAsRfc3986SaysAndOrigins) {
    struct Case {
        const char* base;
        const char* href;
        const char* target;  // "": refused
    };
    // The cases below hold pointers into this string, so it has to outlive the loop.
    const std::string page = "http://h:1/ogcapi/v0/collections/daily/items?x=1";
    // A relative link drops the base's last segment and query first. From
    // /ogcapi/v0/collections/daily/, "../daily/items" climbs to collections/ and comes back down,
    // while five ".." are one more than there are segments and stop at the root, giving /x. A link
    // of only a query keeps the whole path, and a fragment such as #top is cut off.
    for (const Case& c : {
             Case{"http://h:1/a/b?x=1", "https://other/c?d", "https://other/c?d"},
             Case{"http://h:1/a/b?x=1", "/c?d=2", "http://h:1/c?d=2"},
             Case{"http://h:1/a/b?x=1", "?cursor=5", "http://h:1/a/b?cursor=5"},
             Case{page.c_str(), "items?cursor=5", "http://h:1/ogcapi/v0/collections/daily/items?cursor=5"},
             Case{page.c_str(), "../daily/items?offset=5", "http://h:1/ogcapi/v0/collections/daily/items?offset=5"},
             Case{page.c_str(), "./items?offset=5#top", "http://h:1/ogcapi/v0/collections/daily/items?offset=5"},
             Case{page.c_str(), "../../../../../x", "http://h:1/x"},
             Case{page.c_str(), "", ""},
             Case{"http://h:1/a/b", "c/d", "http://h:1/a/c/d"},
             // Another host: followed, but without the key (its origin differs).
             Case{"http://h:1/a/b", "//evil/x", "http://evil/x"},
             Case{"https://h/a/b", "HTTP://h/x", "http://h/x"},
             Case{"http://h:1/a/b", "/c\r\nX-Api-Key: 1", ""},
             Case{"http://h:1/a/b", "file:///etc/passwd", ""},
             Case{"http://h:1/a/b", "javascript:alert(1)", ""},
             Case{"http://h:1/a/b", "//user@evil/x", ""},
         })
        EXPECT_EQ(resolvePageLink(c.base, c.href), c.target) << c.base << " + " << c.href;
    // Scheme and host come out in lower case, so two spellings of one origin are equal as plain
    // text.
    EXPECT_EQ(urlOrigin("HTTP://Host:80/x"), "http://host:80");
    // An empty origin is the answer for an address that names a user or whose scheme is not a web
    // one.
    EXPECT_EQ(urlOrigin("http://user@host/x"), "");
    EXPECT_EQ(urlOrigin("ftp://host/x"), "");
    EXPECT_NE(urlOrigin("http://127.0.0.1:8080/a"), urlOrigin("http://127.0.0.1:8081/a"));
}

// Unlike feature(), this one takes the site and also carries parameter_code and statistic_id. The
// value is again raw JSON.
std::string featureOf(const std::string& site, const std::string& day, const std::string& value) {
    return R"({"type":"Feature","id":"x","geometry":null,"properties":{"time":")" + day + R"(","value":)" + value +
           R"(,"unit_of_measure":"ft^3/s","approval_status":"Approved","qualifier":null,"monitoring_location_id":"USGS-)" +
           site + R"(","parameter_code":"00060","statistic_id":"00003"}})";
}

// An empty from sets no lower bound. Each line arrives as a view and is copied into a string
// before the callback returns.
std::vector<std::string> linesOf(const FeaturesPages& pages, const std::string& site, const std::string& from = {}) {
    std::vector<std::string> lines;
    pages.forEachDataLine(site, from, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

// Gages asked together: each feature goes to its own site's days and checks; what refuses one
// site's feature refuses that site alone, and a site the list does not name refuses them all.
TEST(FeaturesPages, TheFeaturesOfSitesAskedTogetherAreSplitAndCheckedEachOnItsOwn) {
    // The site 01646500 is named twice on purpose: its days must still come out once. The last two
    // arguments are the period, outside which values are counted but not kept.
    FeaturesPages pages("USGS", std::vector<std::string>{"01646500", "01638500", "01646500"}, kFirst, {}, {},
                        "2000-01-01", "2000-12-31");
    // One page mixes both sites. 01638500 has 7 and 8 for the same day, yet addPage must not
    // throw, because 01646500 still has good values in it. The day 1999-12-31 falls just before
    // the period.
    pages.addPage(page({featureOf("01638500", "2000-01-02", "7"), featureOf("01646500", "2000-01-02", "2"),
                        featureOf("01646500", "2000-01-01", "1"), featureOf("01638500", "2000-01-02", "8"),
                        featureOf("01646500", "1999-12-31", "0")}));
    EXPECT_EQ(linesOf(pages, "01646500"),
              (std::vector<std::string>{"USGS\t01646500\t2000-01-01\t1\tA", "USGS\t01646500\t2000-01-02\t2\tA"}));
    EXPECT_EQ(linesOf(pages, "01646500", "2000-01-02"), (std::vector<std::string>{"USGS\t01646500\t2000-01-02\t2\tA"}));
    // The from day is itself included: of the two days kept, 2000-01-01 is left out and 2000-01-02
    // counts.
    EXPECT_EQ(pages.records("01646500", "2000-01-02"), 1);
    EXPECT_EQ(pages.outsidePeriod("01646500"), 1);
    EXPECT_FALSE(pages.refusal("01646500"));
    // ASSERT rather than EXPECT, because the next line dereferences the refusal and needs one to
    // be there.
    ASSERT_TRUE(pages.refusal("01638500"));  // two values for one day
    EXPECT_THAT(*pages.refusal("01638500"), HasSubstr("two values for 2000-01-02"));
    EXPECT_FALSE(pages.listRefused());
    EXPECT_FALSE(pages.asked("01610000"));

    // Here addPage does throw, and listRefused, still false after the first page, turns true: a
    // foreign site puts the whole answer in doubt, not one gage's part.
    const std::string foreign = failureOf(pages, page({featureOf("01610000", "2000-01-03", "5")}));
    EXPECT_THAT(foreign, HasSubstr("the service sent values of USGS-01610000, which were not asked for"));
    EXPECT_TRUE(pages.listRefused());
}

}  // namespace
}  // namespace durv
