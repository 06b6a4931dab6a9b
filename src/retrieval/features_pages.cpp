// Reading the features interface's pages, and their page text.
#include "retrieval/features_pages.h"

#include <algorithm>
#include <vector>

#include "gis/error.h"
#include "retrieval/features_json.h"

namespace durv {

namespace {

[[noreturn]] void badPage(const std::string& why) { throw HostError(err::TypeMismatch, "The service's page " + why + "."); }

// Text that goes into a tab-delimited line: no control character may split or end it.
bool isLineSafe(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

std::string lineSafe(std::string text) {
    std::replace_if(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, ' ');
    return text;
}

// The value as the rdb page would show it: the number in its shortest form; empty for null.
std::string valueText(const FeatureJson& feature, const std::string& day) {
    switch (feature.valueKind) {
        case JsonKind::Missing:
        case JsonKind::Null: return {};
        case JsonKind::Number:
        case JsonKind::Integer: return feature.value;
        case JsonKind::String:
            if (!isLineSafe(feature.value)) badPage("has a value with a control character on " + day);
            return feature.value;
        case JsonKind::Other: break;
    }
    badPage("has a value on " + day + " that is neither a number nor null");
}

// The approval letter and the qualifiers ("P:ICE"), as the rdb page's code column.
std::string codeText(const FeatureJson& feature) {
    std::string code = feature.approval.empty() ? "" : std::string(1, feature.approval.front());
    for (const auto& q : feature.qualifiers) code += (code.empty() ? "" : ":") + q;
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
    const auto page = readFeaturesPage(text);
    if (!page || page->type != "FeatureCollection") badPage("is not a GeoJSON feature collection");
    if (!page->hasFeatures) badPage("has no list of features");

    bool newDay = false;
    for (const FeatureJson& feature : page->features) {
        if (!feature.hasProperties) badPage("has a feature without properties");
        FeatureRecord record;
        record.time = feature.time;
        record.location = feature.location;
        record.parameter = feature.parameter;
        record.statistic = feature.statistic;
        record.unit = feature.unit;
        record.value = valueText(feature, record.time.substr(0, 10));
        record.code = codeText(feature);
        newDay = check_.take(std::move(record)) || newDay;
    }

    std::optional<std::string> next;
    for (const LinkJson& link : page->links) {
        if (link.rel != "next") continue;
        next = link.href;
        break;
    }
    return paging_.pageRead(next, newDay, page->numberMatched);
}

void FeaturesPages::dataLine(const std::string& day, const DayValue& d, std::string& line) const {
    line.clear();
    line += agency_;
    line += '\t';
    line += site_;
    line += '\t';
    line += day;
    line += '\t';
    line += d.value;
    line += '\t';
    line += d.code;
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
    std::string line;
    for (const auto& [day, d] : days) {
        dataLine(day, d, line);
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace durv
