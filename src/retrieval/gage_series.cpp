// The time-series-metadata pages of one gage.
#include "retrieval/gage_series.h"

#include <nlohmann/json.hpp>

#include "gis/error.h"
#include "retrieval/discharge_url.h"
#include "retrieval/features_pages.h"

namespace durv {

namespace {

using nlohmann::json;

// Builds the request for one location's daily series and turns an answer page into plain rows and
// the address of the page after it. No state is kept between pages: a caller passes each page's
// text with the address it came from and gathers the rows itself. Fields are read through textOf,
// so a missing member and one that is not text both come out empty.
std::string textOf(const json& object, const char* name) {
    if (!object.is_object()) return {};
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The day of "YYYY-MM-DD" or of a time stamp that begins with one.
std::string dayOf(const std::string& text) { return text.size() >= 10 ? text.substr(0, 10) : text; }

}  // namespace

std::string gageSeriesUrl(std::string_view root, std::string_view agency, std::string_view siteNumber) {
    std::string location(agency);
    location += '-';
    location += siteNumber;
    return std::string(root) + "/collections/time-series-metadata/items?monitoring_location_id=" +
           percentEncode(location) + "&computation_period_identifier=Daily&limit=1000&f=json";
}

GageSeriesPage readGageSeriesPage(std::string_view text, std::string_view pageUrl, std::string_view locationId) {
    // With exceptions turned off, malformed JSON gives a discarded value, which the test below
    // refuses like any other wrong page.
    const json page = json::parse(text.begin(), text.end(), nullptr, false);
    if (page.is_discarded() || textOf(page, "type") != "FeatureCollection" || !page.contains("features") ||
        !page["features"].is_array())
        throw HostError(err::TypeMismatch, "The service's series page is not a GeoJSON feature collection.");
    GageSeriesPage out;
    for (const json& feature : page["features"]) {
        if (!feature.is_object() || !feature.contains("properties")) continue;
        const json& p = feature["properties"];
        const std::string location = textOf(p, "monitoring_location_id");
        // Only a location that is named and differs is left out; a feature that names none is
        // kept. The period is treated the same way.
        if (!location.empty() && location != locationId) continue;
        const std::string period = textOf(p, "computation_period_identifier");
        if (!period.empty() && period != "Daily") continue;
        out.series.push_back({textOf(p, "parameter_code"), textOf(p, "parameter_name"), textOf(p, "statistic_id"),
                              textOf(p, "unit_of_measure"), dayOf(textOf(p, "begin")), dayOf(textOf(p, "end"))});
    }
    // A relative href is resolved against this page's address. Without a next link, next stays
    // empty, which ends the paging.
    if (page.contains("links") && page["links"].is_array())
        for (const json& link : page["links"])
            if (textOf(link, "rel") == "next") out.next = resolvePageLink(pageUrl, textOf(link, "href"));
    return out;
}

}  // namespace durv
