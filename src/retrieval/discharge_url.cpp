// The discharge request URL.
#include "retrieval/discharge_url.h"

#include <algorithm>

#include "gis/instant.h"

namespace durv {

namespace {
// Ranges are compared by hand, not with isalnum, so the locale has no say. A byte of 0x80 or more
// passes none of the tests, so UTF-8 text is escaped byte by byte.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string percentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        // char may be signed. Without the cast a byte above 0x7F would be negative, and the shift
        // below would index kHex before its start.
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, then low: '/' is 0x2F, so it becomes "%2F".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string DischargeUrl(std::string_view base, std::string_view siteNumber, std::string_view beginDate,
                         std::string_view endDate) {
    std::string url(base);
    url += "/durv/discharge?site_no=";
    url += percentEncode(siteNumber);
    url += "&agency_cd=USGS&begin_date=";
    url += percentEncode(beginDate);
    url += "&end_date=";
    url += percentEncode(endDate);
    url += "&set_logscale_y=1&format=rdb&date_format=YYYY-MM-DD&rdb_compression=&submitted_form=brief_list";
    return url;
}

std::string FeaturesUrl(std::string_view base, std::string_view agency, std::string_view siteNumber,
                        std::string_view beginDate, std::string_view endDate, const SeriesChoice& series,
                        int limit) {
    FeaturesRequestForm form;
    // Only the address and the limit are set. The other members keep their defaults, so the period
    // goes as "time" and f=json is sent.
    form.itemsUrl = std::string(base) + "/collections/" + collectionName(series.collection) + "/items";
    form.limit = limit;
    return FeaturesUrl(form, agency, siteNumber, beginDate, endDate, series);
}

namespace {
// The items URL of `form` for the locations given as their query value.
std::string itemsUrl(const FeaturesRequestForm& form, const std::string& locations, std::string_view beginDate,
                     std::string_view endDate, const SeriesChoice& series, int limit) {
    std::string url = form.itemsUrl;
    // The items address may already carry a query: "items?f=json" is continued with '&', plain
    // "items" with '?'.
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += "monitoring_location_id=";
    // Already encoded by locationValue(). Encoding again would turn each '%' into "%25" and the
    // commas of a list into "%2C".
    url += locations;
    url += "&parameter_code=" + percentEncode(series.parameterCode);
    url += "&statistic_id=" + percentEncode(series.statisticCode);
    url += "&" + form.periodParameter + "=";
    url += percentEncode(beginDate);
    // The '/' between begin and end belongs to the interval's syntax, so it stays bare while the
    // dates around it are encoded.
    url += '/';
    url += percentEncode(endDate);
    url += "&limit=" + std::to_string(limit);
    if (form.skipGeometry) url += "&skipGeometry=true";
    if (form.properties) url += std::string("&properties=") + kFeaturesProperties;
    // Looks at the whole URL built so far, so an f=json that came with the items address is not
    // sent a second time.
    if (form.formatParameter && url.find("f=json") == std::string::npos) url += "&f=json";
    return url;
}

// "USGS" and "01646500" give "USGS-01646500"; the hyphen is unreserved and survives the encoding.
std::string locationValue(std::string_view agency, std::string_view siteNumber) {
    std::string location(agency);
    location += '-';
    location += siteNumber;
    return percentEncode(location);
}
}  // namespace

std::string FeaturesUrl(const FeaturesRequestForm& form, std::string_view agency, std::string_view siteNumber,
                        std::string_view beginDate, std::string_view endDate, const SeriesChoice& series) {
    return itemsUrl(form, locationValue(agency, siteNumber), beginDate, endDate, series, form.limit);
}

std::string FeaturesUrl(const FeaturesRequestForm& form, std::string_view agency,
                        const std::vector<std::string>& siteNumbers, std::string_view beginDate,
                        std::string_view endDate, const SeriesChoice& series, int limit) {
    std::string locations;
    for (const std::string& site : siteNumbers) {
        // A location holds at least its '-', so the text is non-empty from the second site on and
        // the comma falls between sites only.
        if (!locations.empty()) locations += ',';
        locations += locationValue(agency, site);
    }
    // The caller's limit is used here, not form.limit, since one page is shared by several gages.
    return itemsUrl(form, locations, beginDate, endDate, series, limit);
}

std::string ContinuousUrl(std::string_view base, std::string_view agency, std::string_view siteNumber,
                          std::string_view parameterCode, std::int64_t beginSeconds, std::int64_t endSeconds, int limit) {
    std::string location(agency);
    location += '-';
    location += siteNumber;
    std::string url(base);
    url += "/collections/continuous/items?monitoring_location_id=";
    url += percentEncode(location);
    url += "&parameter_code=";
    url += percentEncode(parameterCode);
    url += "&time=";
    // The colons of the time are escaped: "12:00:00" is sent as "12%3A00%3A00".
    url += percentEncode(isoDateTimeText(fromEpochSeconds(beginSeconds)));
    url += '/';
    url += percentEncode(isoDateTimeText(fromEpochSeconds(endSeconds)));
    url += "&limit=" + std::to_string(limit) + "&f=json";
    return url;
}

std::vector<RequestWindow> continuousWindows(std::int64_t beginSeconds, std::int64_t endSeconds,
                                             std::int64_t windowSeconds) {
    std::vector<RequestWindow> windows;
    // Both ends are included, so an equal begin and end give one window, and a begin after the end
    // gives none. windowSeconds must be at least 1, or start would not move on.
    for (std::int64_t start = beginSeconds; start <= endSeconds;) {
        // The - 1 is there because the end is included: 0 to 250 in windows of 100 gives 0–99,
        // 100–199 and 200–250.
        const std::int64_t end = std::min(endSeconds, start + windowSeconds - 1);
        windows.push_back({start, end});
        start = end + 1;
    }
    return windows;
}

std::string withLimit(std::string_view url, int limit) {
    const std::string value = "limit=" + std::to_string(limit);
    const auto query = url.find('?');
    if (query == std::string_view::npos) return std::string(url) + "?" + value;
    // `at` stands on the '?' or on an '&', so the name is compared right at the start of a
    // parameter and one that merely ends in "limit=" does not match.
    for (auto at = query; at != std::string_view::npos; at = url.find('&', at + 1)) {
        if (url.substr(at + 1, 6) != "limit=") continue;
        const auto end = url.find('&', at + 1);
        // What follows the old value is kept: "items?limit=10&f=json" with 500 becomes
        // "items?limit=500&f=json".
        return std::string(url.substr(0, at + 1)) + value +
               (end == std::string_view::npos ? std::string() : std::string(url.substr(end)));
    }
    return std::string(url) + "&" + value;
}

}  // namespace durv
