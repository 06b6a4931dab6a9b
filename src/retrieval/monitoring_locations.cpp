// The monitoring locations' requests and the checks of their pages.
#include "retrieval/monitoring_locations.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "gis/error.h"
#include "retrieval/discharge_url.h"
#include "retrieval/features_pages.h"

namespace durv {

namespace {

using nlohmann::json;

// More pages than this is a service whose next links do not end.
constexpr int kPageLimit = 100000;

// Pairs a word the user may give with the code sent to the service. siteTypeCode lower-cases its
// input before comparing, so a name here must be in lower case to be found.
struct SiteTypeName {
    const char* name;
    const char* code;
};
// siteTypeNames lists the rows in this order. "any" has no row because it stands for no filter,
// not for a code.
constexpr SiteTypeName kSiteTypes[] = {
    {"stream", "ST"}, {"lake", "LK"}, {"estuary", "ES"}, {"spring", "SP"}, {"well", "GW"}, {"atmosphere", "AT"},
};

// The text passed in finishes the sentence, so it starts with a verb, or with "s" to make "page"
// plural.
[[noreturn]] void badPage(const std::string& why) {
    throw HostError(err::TypeMismatch, "The service's page " + why + ".");
}

// For values the user gave; badPage is for what the service sent, and the two carry different
// error codes.
[[noreturn]] void badValue(const std::string& why) { throw HostError(err::InvalidArgument, why); }

// Gives null both for a missing member and for a value that is not an object, so lookups can be
// chained without a check at each level. The pointer leads into the parsed page and is valid only
// while that page lives.
const json* memberOf(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// Null and values of another type read as empty text, so callers need only one test for "not
// given".
std::string stringOf(const json* value) {
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::optional<double> numberOf(const json* value) {
    if (value && value->is_number()) return value->get<double>();
    // Some services send numbers as text.
    if (value && value->is_string()) {
        const std::string text = value->get<std::string>();
        double out = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        // The whole text must be the number: "12.5" is taken, while "12.5 mi" and empty text are
        // not. from_chars also accepts "inf" and "nan", which the last test keeps out.
        if (ec == std::errc() && end == text.data() + text.size() && std::isfinite(out)) return out;
    }
    return std::nullopt;
}

// Text from the service that goes into a layer's fields and the program's lines: no control
// characters.
std::string cleaned(std::string text) {
    // Each control character becomes a space, so words on both sides of a line break stay apart.
    // Taking the bytes as unsigned leaves those of UTF-8 letters alone; as negative chars they
    // would count as below 0x20.
    std::replace_if(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, ' ');
    return text;
}

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

std::string number(double value) {
    char buffer[32];
    // Writes the shortest text that reads back as the same double, with a point whatever the
    // locale. A decimal comma would break the comma-separated box.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

std::string boxText(const std::array<double, 4>& box) {
    return number(box[0]) + "," + number(box[1]) + "," + number(box[2]) + "," + number(box[3]);
}

// A "YYYY-MM-DD" day at the start of a date or time stamp; empty when there is none.
std::string dayAtStart(const std::string& text) {
    // Accepts "2020-10-01T00:00" as "2020-10-01" and gives nothing for "2020-1-1". The fixed width
    // is what lets days be compared as plain text later on.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return {};
    const std::string day = text.substr(0, 10);
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!std::isdigit(static_cast<unsigned char>(day[i]))) return {};
    return day;
}

// The page as a feature collection, and its features.
const json& featuresOf(const json& page) {
    if (page.is_discarded() || stringOf(memberOf(page, "type")) != "FeatureCollection")
        badPage("is not a GeoJSON feature collection");
    // The reference returned leads into the page, so the caller has to keep the page alive while
    // it walks the features.
    const json* features = memberOf(page, "features");
    if (!features || !features->is_array()) badPage("has no list of features");
    return *features;
}

// The page's next link, resolved against the page's own URL; empty after the last page. A
// link back to a page already fetched, or more pages than anyone could need, is refused.
std::string nextLink(const json& page, std::string& current, std::set<std::string>& visited, int pages) {
    std::string next;
    if (const json* links = memberOf(page, "links"); links && links->is_array()) {
        for (const json& link : *links) {
            // The first link marked next decides; later ones are not looked at.
            if (stringOf(memberOf(link, "rel")) != "next") continue;
            const std::string href = stringOf(memberOf(link, "href"));
            next = resolvePageLink(current, href);
            // An unusable link must fail here: an empty address means "no more pages" to the
            // caller, and the result would be cut short without a word.
            if (next.empty())
                badPage("has a next link that is not a web address (\"" + cleaned(href.substr(0, 200)) + "\")");
            break;
        }
    }
    if (next.empty()) return next;
    // The set holds the first page's address from the start, so a page that links to itself is
    // caught as well as a longer loop.
    if (!visited.insert(next).second)
        badPage(" " + std::to_string(pages) + " links back to an earlier page; its next links go round in a loop");
    // The count includes the page just read. A page numbered 100000 that has no next link has
    // already returned above and ends normally.
    if (pages >= kPageLimit)
        badPage("s go on beyond " + std::to_string(kPageLimit) + " pages; their next links do not end");
    // The next page's relative links are resolved against its own address, so current has to move
    // on with it.
    current = next;
    return next;
}

// One feature of a locations page, checked: kept, or counted as skipped.
void addLocation(const json& feature, const LocationQuery& query, std::set<std::string>& ids,
                 std::vector<MonitoringLocation>& locations, LocationsSkipped& skipped) {
    const json* properties = memberOf(feature, "properties");
    // Stands in when a feature has no properties object. Being static, it outlives the reference
    // p, and each lookup in it finds nothing.
    static const json kNone = json::object();
    const json& p = properties && properties->is_object() ? *properties : kNone;

    MonitoringLocation location;
    location.id = stringOf(memberOf(p, "id"));
    if (location.id.empty()) location.id = stringOf(memberOf(feature, "id"));
    const auto dash = location.id.find('-');
    location.agencyCode = cleaned(stringOf(memberOf(p, "agency_code")));
    location.number = cleaned(stringOf(memberOf(p, "monitoring_location_number")));
    // Splits at the first dash, and only fills what the properties left out: "USGS-01646500" gives
    // agency "USGS" and number "01646500". A dash at either end gives nothing, so that the feature
    // is counted under noId unless its properties name both parts.
    if (dash != std::string::npos && dash > 0 && dash + 1 < location.id.size()) {
        if (location.agencyCode.empty()) location.agencyCode = cleaned(location.id.substr(0, dash));
        if (location.number.empty()) location.number = cleaned(location.id.substr(dash + 1));
    }
    if (location.id.empty() || location.number.empty() || location.agencyCode.empty() ||
        location.number.find_first_of(" \t") != std::string::npos) {
        ++skipped.noId;
        return;
    }

    const json* geometry = memberOf(feature, "geometry");
    const json* coordinates = geometry ? memberOf(*geometry, "coordinates") : nullptr;
    // The order of the tests matters: the array and its size are checked before elements 0 and 1
    // are read. A JSON null geometry fails at the type test, since memberOf finds nothing in it.
    if (!geometry || stringOf(memberOf(*geometry, "type")) != "Point" || !coordinates || !coordinates->is_array() ||
        coordinates->size() < 2 || !(*coordinates)[0].is_number() || !(*coordinates)[1].is_number()) {
        ++skipped.noGeometry;
        return;
    }
    // GeoJSON puts the longitude first.
    location.longitude = (*coordinates)[0].get<double>();
    location.latitude = (*coordinates)[1].get<double>();
    // Coordinates that are no place on the globe count as no geometry, so that one bad point
    // cannot stretch the box that boundingBoxOf makes for the series request.
    if (!std::isfinite(location.longitude) || !std::isfinite(location.latitude) || std::abs(location.longitude) > 180 ||
        std::abs(location.latitude) > 90) {
        ++skipped.noGeometry;
        return;
    }

    location.name = cleaned(stringOf(memberOf(p, "monitoring_location_name")));
    location.siteTypeCode = cleaned(stringOf(memberOf(p, "site_type_code")));
    location.siteType = cleaned(stringOf(memberOf(p, "site_type")));
    location.huc = cleaned(stringOf(memberOf(p, "hydrologic_unit_code")));
    location.state = cleaned(stringOf(memberOf(p, "state_name")));
    location.county = cleaned(stringOf(memberOf(p, "county_name")));
    location.drainageArea = numberOf(memberOf(p, "drainage_area"));
    location.altitude = numberOf(memberOf(p, "altitude"));

    // The filters again, on what came back.
    const LocationArea& area = query.area;
    if (area.bbox) {
        const auto& b = *area.bbox;
        // The edges belong to the box: a location exactly on a limit is kept.
        if (location.longitude < b[0] || location.longitude > b[2] || location.latitude < b[1] ||
            location.latitude > b[3]) {
            ++skipped.outsideArea;
            return;
        }
    }
    // The hydrologic unit is matched as a prefix, so "0207" keeps "02070008"; a location without a
    // unit fails when one is asked for. State names are compared without regard to case.
    if ((!area.huc.empty() && location.huc.rfind(area.huc, 0) != 0) ||
        (!area.state.empty() && upper(location.state) != upper(area.state))) {
        ++skipped.outsideArea;
        return;
    }
    if (!query.siteTypeCode.empty() && location.siteTypeCode != query.siteTypeCode) {
        ++skipped.otherSiteType;
        return;
    }
    // Comes after the filters, so ids holds only locations that were kept and a repeat of a
    // filtered one counts under its filter. The set lasts across pages, so a repeat on a later
    // page is found too.
    if (!ids.insert(location.id).second) {
        ++skipped.duplicate;
        return;
    }
    locations.push_back(std::move(location));
}

void addParameter(std::string& url, const char* name, std::string_view value) {
    // An empty value means no filter, and the parameter is left out rather than sent empty.
    if (value.empty()) return;
    // The first parameter follows the "?" directly and later ones get "&". The address must not be
    // empty here, because its last character is read.
    url += url.back() == '?' ? "" : "&";
    url += name;
    url += '=';
    url += percentEncode(value);
}

}  // namespace

std::string siteTypeCode(std::string_view name) {
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    // The empty code is "no filter": addParameter leaves it out of the request and addLocation
    // skips its site type test.
    if (lowered == "any") return {};
    for (const auto& t : kSiteTypes)
        if (lowered == t.name) return t.code;
    // Lets codes outside the table through unchanged when they are two to five capital letters.
    // The test uses the text as given, so "GW" passes as a code and "gw" is refused.
    const bool isCode = name.size() >= 2 && name.size() <= 5 &&
                        std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isupper(c); });
    if (isCode) return std::string(name);
    badValue("unknown site type \"" + cleaned(std::string(name)) + "\": give " + siteTypeNames() +
             ", or a site type code such as ST");
}

std::string siteTypeNames() {
    std::string out;
    for (const auto& t : kSiteTypes) out += std::string(out.empty() ? "" : ", ") + t.name;
    return out + " or any";
}

std::array<double, 4> parseBoundingBox(std::string_view text) {
    std::array<double, 4> box{};
    std::size_t start = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The first three parts end at a comma and the fourth takes all the rest. A fifth number
        // therefore lands in the fourth part: "1,2,3,4,5" leaves "4,5", which is refused below as
        // not a number.
        const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
        if (comma == std::string_view::npos) badValue("a bounding box takes four numbers: XMIN,YMIN,XMAX,YMAX");
        const std::string_view part = text.substr(start, comma - start);
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), box[i]);
        // from_chars does not skip leading spaces, so "1, 2,3,4" is refused because of its second
        // part.
        if (ec != std::errc() || end != part.data() + part.size() || part.empty() || !std::isfinite(box[i]))
            badValue("a bounding box takes four numbers: XMIN,YMIN,XMAX,YMAX (\"" + cleaned(std::string(part)) +
                     "\" is not one)");
        start = comma + 1;
    }
    if (start <= text.size()) badValue("a bounding box takes four numbers: XMIN,YMIN,XMAX,YMAX");
    // Testing one side of each axis is enough together with the next check: a minimum longitude of
    // 200 passes here, but is then above any maximum that passed.
    if (box[0] < -180 || box[2] > 180 || box[1] < -90 || box[3] > 90)
        badValue("the bounding box is in WGS 84 degrees: longitudes -180 to 180, latitudes -90 to 90");
    // Equal values are allowed, so a box may be a line or a point. A box across the 180 degree
    // meridian, such as 170 to -170, is refused.
    if (box[0] > box[2] || box[1] > box[3]) badValue("the bounding box's minimum is above its maximum");
    return box;
}

std::string monitoringLocationsUrl(std::string_view root, const LocationQuery& query, int limit) {
    std::string url(root);
    url += "/collections/monitoring-locations/items?";
    if (query.area.bbox) {
        // The box is added directly because addParameter would percent-encode its value. The
        // parameters after it then join with "&", or start right after the "?" when there is no
        // box.
        url += "bbox=";
        url += boxText(*query.area.bbox);
    }
    addParameter(url, "hydrologic_unit_code", query.area.huc);
    addParameter(url, "state_name", query.area.state);
    addParameter(url, "site_type_code", query.siteTypeCode);
    addParameter(url, "limit", std::to_string(limit));
    addParameter(url, "f", "json");
    return url;
}

std::string seriesMetadataUrl(std::string_view root, const LocationQuery& query, const std::array<double, 4>& box,
                              int limit) {
    std::string url(root);
    url += "/collections/time-series-metadata/items?bbox=";
    url += boxText(box);
    // Filters that SeriesPages::addPage applies again to what comes back, so the two have to stay
    // in step.
    addParameter(url, "parameter_code", query.parameterCode);
    addParameter(url, "statistic_id", query.statisticId);
    addParameter(url, "computation_period_identifier", "Daily");
    addParameter(url, "limit", std::to_string(limit));
    addParameter(url, "f", "json");
    return url;
}

LocationPages::LocationPages(LocationQuery query, std::string firstUrl)
    : query_(std::move(query)), current_(std::move(firstUrl)) {
    // The first address counts as visited before anything is read; nextLink adds only the ones
    // that follow.
    visited_.insert(current_);
}

std::string LocationPages::addPage(std::string_view text) {
    const json page = json::parse(text.begin(), text.end(), nullptr, false);
    const json& features = featuresOf(page);
    // Counted before the links are read, because nextLink names this page's number in its error
    // and tests it against the limit.
    ++pages_;
    // A later page without the number leaves the earlier one standing.
    if (const json* matched = memberOf(page, "numberMatched"); matched && matched->is_number_integer())
        matched_ = matched->get<std::int64_t>();
    // A feature that fails a check is only counted as skipped, while a page that is no feature
    // collection has already thrown above, before anything was counted.
    for (const json& feature : features) addLocation(feature, query_, ids_, locations_, skipped_);
    return nextLink(page, current_, visited_, pages_);
}

SeriesPages::SeriesPages(std::string parameterCode, std::string statisticId, std::string firstUrl)
    : parameter_(std::move(parameterCode)), statistic_(std::move(statisticId)), current_(std::move(firstUrl)) {
    visited_.insert(current_);
}

std::string SeriesPages::addPage(std::string_view text) {
    const json page = json::parse(text.begin(), text.end(), nullptr, false);
    const json& features = featuresOf(page);
    ++pages_;
    for (const json& feature : features) {
        const json* p = memberOf(feature, "properties");
        if (!p) continue;
        if (stringOf(memberOf(*p, "parameter_code")) != parameter_) continue;
        if (!statistic_.empty() && stringOf(memberOf(*p, "statistic_id")) != statistic_) continue;
        const std::string period = stringOf(memberOf(*p, "computation_period_identifier"));
        // A series that does not name its period is accepted; only another period rules it out.
        if (!period.empty() && period != "Daily") continue;
        const std::string location = stringOf(memberOf(*p, "monitoring_location_id"));
        const std::string begin = dayAtStart(stringOf(memberOf(*p, "begin")));
        const std::string end = dayAtStart(stringOf(memberOf(*p, "end")));
        // Both days have the form YYYY-MM-DD here, so comparing the text compares the dates. A
        // series without both days cannot be tested against a period and is left out.
        if (location.empty() || begin.empty() || end.empty() || end < begin) continue;
        // A location may have several matching series, on one page or spread over many. They merge
        // into one span from the earliest begin to the latest end: 1990 to 2000 and 2010 to 2020
        // become 1990 to 2020.
        auto [it, added] = series_.try_emplace(location, SeriesSpan{begin, end});
        if (!added) {
            it->second.begin = std::min(it->second.begin, begin);
            it->second.end = std::max(it->second.end, end);
        }
    }
    return nextLink(page, current_, visited_, pages_);
}

void keepLocationsWithSeries(std::vector<MonitoringLocation>& locations, const std::map<std::string, SeriesSpan>& series,
                             const LocationQuery& query, LocationsSkipped& skipped) {
    std::vector<MonitoringLocation> kept;
    kept.reserve(locations.size());
    for (auto& location : locations) {
        const auto it = series.find(location.id);
        // Tests for overlap, not for full cover, and an empty bound is open. Asked from 2010-01-01
        // to 2012-12-31, a series that ends on 2011-05-01 is kept and one that ends on 2009-12-31
        // is not.
        const bool inPeriod = it != series.end() && (query.to.empty() || it->second.begin <= query.to) &&
                              (query.from.empty() || it->second.end >= query.from);
        if (!inPeriod) {
            ++skipped.noSeries;
            continue;
        }
        location.seriesBegin = it->second.begin;
        location.seriesEnd = it->second.end;
        // Moved into a second list in the order they came, which replaces the caller's list at the
        // end.
        kept.push_back(std::move(location));
    }
    locations = std::move(kept);
}

std::optional<std::array<double, 4>> boundingBoxOf(const std::vector<MonitoringLocation>& locations) {
    if (locations.empty()) return std::nullopt;
    // Starts from the first location rather than from zeros, which would stretch the box to
    // longitude 0, latitude 0. The order is the one boxText writes: least longitude, least
    // latitude, greatest longitude, greatest latitude.
    std::array<double, 4> box{locations[0].longitude, locations[0].latitude, locations[0].longitude,
                              locations[0].latitude};
    for (const auto& l : locations) {
        box[0] = std::min(box[0], l.longitude);
        box[1] = std::min(box[1], l.latitude);
        box[2] = std::max(box[2], l.longitude);
        box[3] = std::max(box[3], l.latitude);
    }
    return box;
}

}  // namespace durv
