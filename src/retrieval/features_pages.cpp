// Paging, checking and the page text of the features interface.
#include "retrieval/features_pages.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <charconv>

#include <nlohmann/json.hpp>

#include "gis/error.h"

namespace durv {

namespace {

using nlohmann::json;

[[noreturn]] void badPage(const std::string& why) { throw HostError(err::TypeMismatch, "The service's page " + why + "."); }

bool isDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    static constexpr std::size_t kDigits[] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (std::size_t i : kDigits)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

std::optional<std::chrono::sys_days> dayOf(std::string_view text) {
    if (!isDay(text)) return std::nullopt;
    int y = 0;
    unsigned m = 0, d = 0;
    std::from_chars(text.data(), text.data() + 4, y);
    std::from_chars(text.data() + 5, text.data() + 7, m);
    std::from_chars(text.data() + 8, text.data() + 10, d);
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days{date};
}

// Text that goes into a tab-delimited line: no control character may split or end it.
bool isLineSafe(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

std::string lineSafe(std::string text) {
    std::replace_if(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, ' ');
    return text;
}

const json* member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::string textOf(const json* value) { return value && value->is_string() ? value->get<std::string>() : std::string(); }

// The value as the rdb page would show it: the number's text; empty for null.
std::string valueText(const json* value, const std::string& day) {
    if (!value || value->is_null()) return {};
    if (value->is_number()) return value->dump();
    if (value->is_string()) {
        std::string text = value->get<std::string>();
        if (!isLineSafe(text)) badPage("has a value with a control character on " + day);
        return text;
    }
    badPage("has a value on " + day + " that is neither a number nor null");
}

// The approval letter and the qualifiers ("P:ICE"), as the rdb page's code column.
std::string codeText(const json& properties) {
    const std::string approval = textOf(member(properties, "approval_status"));
    std::string code = approval.empty() ? "" : std::string(1, approval.front());
    const json* qualifier = member(properties, "qualifier");
    std::vector<std::string> qualifiers;
    if (qualifier && qualifier->is_string()) qualifiers.push_back(qualifier->get<std::string>());
    if (qualifier && qualifier->is_array())
        for (const auto& q : *qualifier)
            if (q.is_string()) qualifiers.push_back(q.get<std::string>());
    for (const auto& q : qualifiers) code += (code.empty() ? "" : ":") + q;
    return lineSafe(code);
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

FeaturesLimits featuresLimitsForPeriod(std::string_view beginDate, std::string_view endDate) {
    const auto begin = dayOf(beginDate), end = dayOf(endDate);
    if (!begin || !end || *end < *begin) return {};
    const std::int64_t days = (*end - *begin).count() + 1;
    return {days + 2, days * 4 + 100};
}

std::string urlOrigin(std::string_view url) {
    const auto sep = url.find("://");
    if (sep == std::string_view::npos) return {};
    const std::string scheme = lower(url.substr(0, sep));
    if (scheme != "http" && scheme != "https") return {};
    const auto end = url.find_first_of("/?#", sep + 3);
    const std::string_view authority = url.substr(sep + 3, end == std::string_view::npos ? url.npos : end - sep - 3);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
    return scheme + "://" + lower(authority);
}

std::string resolvePageLink(std::string_view pageUrl, std::string_view href) {
    if (href.empty() || !isLineSafe(href) || href.find(' ') != std::string_view::npos) return {};
    if (!urlOrigin(href).empty()) return std::string(href);
    const std::string origin = urlOrigin(pageUrl);
    if (origin.empty()) return {};
    if (href.front() == '/' && (href.size() < 2 || href[1] != '/')) return origin + std::string(href);
    if (href.front() == '?') {
        std::string_view path = pageUrl.substr(0, pageUrl.find_first_of("?#"));
        return std::string(path) + std::string(href);
    }
    return {};
}

FeaturesPages::FeaturesPages(std::string agency, std::string siteNumber, std::string firstUrl, FeaturesLimits limits,
                             SeriesChoice series)
    : agency_(std::move(agency)),
      site_(std::move(siteNumber)),
      current_(std::move(firstUrl)),
      limits_(limits),
      series_(std::move(series)) {
    locationId_ = agency_ + "-" + site_;
    site_ = lineSafe(site_);  // it goes into the page's lines
    visited_.insert(current_);
}

std::string FeaturesPages::addPage(std::string_view text) {
    const json page = json::parse(text.begin(), text.end(), nullptr, false);
    if (page.is_discarded() || textOf(member(page, "type")) != "FeatureCollection")
        badPage("is not a GeoJSON feature collection");
    const json* features = member(page, "features");
    if (!features || !features->is_array()) badPage("has no list of features");
    ++pages_;
    if (const json* matched = member(page, "numberMatched"); matched && matched->is_number_integer())
        matched_ = matched->get<std::int64_t>();

    for (const json& feature : *features) {
        const json* properties = member(feature, "properties");
        if (!properties || !properties->is_object()) badPage("has a feature without properties");
        const std::string time = textOf(member(*properties, "time"));
        // A day, or the day of a time stamp that begins with one.
        if (time.size() < 10 || !isDay(std::string_view(time).substr(0, 10)) ||
            (time.size() > 10 && time[10] != 'T'))
            badPage("has a feature whose time is not a day (\"" + lineSafe(time.substr(0, 40)) + "\")");
        const std::string day = time.substr(0, 10);
        const std::string location = textOf(member(*properties, "monitoring_location_id"));
        if (!location.empty() && location != locationId_)
            badPage("holds data of " + lineSafe(location) + ", not of " + locationId_);
        std::string value = valueText(member(*properties, "value"), day);
        const std::string unit = textOf(member(*properties, "unit_of_measure"));
        if (!unit.empty() && unit != series_.serviceUnit)
            badPage("gives " + series_.parameterWords() + " in " + lineSafe(unit) + ", not in " + series_.serviceUnit +
                    " (" + series_.unitWords + ")");
        days_.push_back(Day{day, std::move(value), codeText(*properties)});
    }
    if (records() > limits_.records)
        badPage("s hold more records than the period can have days; their next links do not end");

    std::string next;
    if (const json* links = member(page, "links"); links && links->is_array()) {
        for (const json& link : *links) {
            if (textOf(member(link, "rel")) != "next") continue;
            const std::string href = textOf(member(link, "href"));
            next = resolvePageLink(current_, href);
            if (next.empty()) badPage("has a next link that is not a web address (\"" + lineSafe(href.substr(0, 200)) + "\")");
            break;
        }
    }
    if (next.empty()) return next;
    if (!visited_.insert(next).second)
        badPage(" " + std::to_string(pages_) + " links back to an earlier page; its next links go round in a loop");
    if (pages_ >= limits_.pages)
        badPage("s go on beyond " + std::to_string(limits_.pages) + " pages, more than the period can fill; their next links do not end");
    current_ = next;
    return next;
}

std::string FeaturesPages::pageText() const {
    std::vector<const Day*> order;
    order.reserve(days_.size());
    for (const Day& d : days_) order.push_back(&d);
    std::stable_sort(order.begin(), order.end(), [](const Day* a, const Day* b) { return a->day < b->day; });

    std::string text;
    text.reserve(128 + days_.size() * (site_.size() + 32));
    const std::string column = "01_" + series_.parameterCode + "_" + series_.statisticCode;
    text += "# Daily " + series_.parameterWords() + " (" + series_.parameterCode + ", " + series_.statisticWords() +
            " " + series_.statisticCode + ") of " + agency_ + " " + site_ + " from the service's features interface, in " +
            series_.unitWords + "\r\n";
    text += "agency_cd\tsite_no\tdatetime\t" + column + "\t" + column + "_cd\r\n";
    text += "5s\t15s\t20d\t14n\t10s\r\n";
    for (const Day* d : order) {
        text += agency_;
        text += '\t';
        text += site_;
        text += '\t';
        text += d->day;
        text += '\t';
        text += d->value;
        text += '\t';
        text += d->code;
        text += "\r\n";
    }
    return text;
}

}  // namespace durv
