// Reading the features interface's pages, and their page text.
#include "retrieval/features_pages.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "gis/error.h"

namespace durv {

namespace {

using nlohmann::json;

[[noreturn]] void badPage(const std::string& why) { throw HostError(err::TypeMismatch, "The service's page " + why + "."); }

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

// A member the feature carries as text; nullopt when it does not carry it (or not as text).
std::optional<std::string> optionalText(const json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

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

}  // namespace

FeaturesPages::FeaturesPages(std::string agency, std::string siteNumber, std::string firstUrl, FeaturesLimits limits,
                             SeriesChoice series, std::string firstDay, std::string lastDay)
    : agency_(std::move(agency)),
      site_(lineSafe(siteNumber)),  // it goes into the page's lines
      check_(FeaturesAsked{agency_ + "-" + siteNumber, std::move(series), std::move(firstDay), std::move(lastDay)}),
      paging_(std::move(firstUrl), limits) {}

std::string FeaturesPages::addPage(std::string_view text) {
    const json page = json::parse(text.begin(), text.end(), nullptr, false);
    if (page.is_discarded() || textOf(member(page, "type")) != "FeatureCollection")
        badPage("is not a GeoJSON feature collection");
    const json* features = member(page, "features");
    if (!features || !features->is_array()) badPage("has no list of features");
    std::optional<std::int64_t> matched;
    if (const json* m = member(page, "numberMatched"); m && m->is_number_integer()) matched = m->get<std::int64_t>();

    bool newDay = false;
    for (const json& feature : *features) {
        const json* properties = member(feature, "properties");
        if (!properties || !properties->is_object()) badPage("has a feature without properties");
        FeatureRecord record;
        record.time = textOf(member(*properties, "time"));
        record.location = optionalText(member(*properties, "monitoring_location_id"));
        record.parameter = optionalText(member(*properties, "parameter_code"));
        record.statistic = optionalText(member(*properties, "statistic_id"));
        record.unit = optionalText(member(*properties, "unit_of_measure"));
        record.value = valueText(member(*properties, "value"), record.time.substr(0, 10));
        record.code = codeText(*properties);
        newDay = check_.take(std::move(record)) || newDay;
    }

    std::optional<std::string> next;
    if (const json* links = member(page, "links"); links && links->is_array()) {
        for (const json& link : *links) {
            if (textOf(member(link, "rel")) != "next") continue;
            next = textOf(member(link, "href"));
            break;
        }
    }
    return paging_.pageRead(next, newDay, matched);
}

std::string FeaturesPages::pageText() const {
    const auto& days = check_.days();
    const SeriesChoice& series = check_.asked().series;
    std::string text;
    text.reserve(128 + days.size() * (site_.size() + 32));
    const std::string column = "01_" + series.parameterCode + "_" + series.statisticCode;
    text += "# Daily " + series.parameterWords() + " (" + series.parameterCode + ", " + series.statisticWords() +
            " " + series.statisticCode + ") of " + agency_ + " " + site_ + " from the service's features interface, in " +
            series.unitWords + "\r\n";
    text += "agency_cd\tsite_no\tdatetime\t" + column + "\t" + column + "_cd\r\n";
    text += "5s\t15s\t20d\t14n\t10s\r\n";
    for (const auto& [day, d] : days) {
        text += agency_;
        text += '\t';
        text += site_;
        text += '\t';
        text += day;
        text += '\t';
        text += d.value;
        text += '\t';
        text += d.code;
        text += "\r\n";
    }
    return text;
}

}  // namespace durv
