// Paging, checking and the page text of the continuous collection. The pages are read with
// simdjson's on-demand parser in one pass, without a document tree: a page of 50,000
// readings is some 20 MB of JSON, and its readings are all that is kept of it.
#include "retrieval/continuous_pages.h"

#include <algorithm>

#include <simdjson.h>

#include "gis/error.h"
#include "gis/instant.h"
#include "retrieval/features_pages.h"
#include "toolkit/browser.h"

namespace durv {

namespace {

namespace od = simdjson::ondemand;

[[noreturn]] void badPage(const std::string& why) { throw HostError(err::TypeMismatch, "The service's page " + why + "."); }

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string lineSafe(std::string_view text) {
    std::string out(text);
    std::replace_if(out.begin(), out.end(), [](unsigned char c) { return isControl(c); }, ' ');
    return out;
}

// A string's text without a copy into the parser's string buffer when it has no escapes (the
// times, units and ids of the pages never do): the page's own bytes between the quotes.
std::string_view stringOf(od::value value) {
    std::string_view token = value.raw_json_token();
    while (!token.empty() && (token.back() == ' ' || isControl(static_cast<unsigned char>(token.back()))))
        token.remove_suffix(1);
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"' &&
        token.find('\\') == std::string_view::npos)
        return token.substr(1, token.size() - 2);
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) return {};
    return text;
}

// One feature's properties as the page text needs them; the views point into the page or the
// parser's buffer and live while the page's document does.
struct Properties {
    std::string_view time, value, unit, location, approval;
    std::string qualifiers;
    bool valueIsBad = false;
};

void addQualifier(Properties& p, std::string_view q) {
    if (!p.qualifiers.empty()) p.qualifiers += ':';
    p.qualifiers += lineSafe(q);
}

Properties readProperties(od::object properties) {
    Properties p;
    for (auto field : properties) {
        // The key as the page has it, compared without unescaping it into the parser's buffer
        // (simdjson's own look-up of fields compares keys so too).
        const od::raw_json_string key = field.key();
        od::value value = field.value();
        if (key == "time") {
            p.time = stringOf(value);
        } else if (key == "value") {
            switch (value.type()) {
                case od::json_type::null: break;
                case od::json_type::number: {
                    std::string_view token = value.raw_json_token();
                    while (!token.empty() && (token.back() == ' ' || isControl(static_cast<unsigned char>(token.back()))))
                        token.remove_suffix(1);
                    p.value = token;
                    break;
                }
                case od::json_type::string: {
                    const std::string_view text = stringOf(value);
                    p.valueIsBad = std::any_of(text.begin(), text.end(), [](unsigned char c) { return isControl(c); });
                    p.value = text;
                    break;
                }
                default: p.valueIsBad = true; break;
            }
        } else if (key == "unit_of_measure") {
            p.unit = stringOf(value);
        } else if (key == "monitoring_location_id") {
            p.location = stringOf(value);
        } else if (key == "approval_status") {
            p.approval = stringOf(value);
        } else if (key == "qualifier") {
            if (value.type() == od::json_type::string) addQualifier(p, stringOf(value));
            else if (value.type() == od::json_type::array)
                for (auto q : value.get_array()) {
                    std::string_view text;
                    if (q.get_string().get(text) == simdjson::SUCCESS) addQualifier(p, text);
                }
        }
    }
    return p;
}

}  // namespace

std::int64_t continuousRecordsForPeriod(std::int64_t beginSeconds, std::int64_t endSeconds) {
    if (endSeconds < beginSeconds) return 1000;
    const std::int64_t quarterHours = (endSeconds - beginSeconds) / 900 + 1;
    return quarterHours * 4 + 1000;  // a 5-minute or finer record, and repeats
}

// One parser for the gage's pages: its buffers, sized for the largest page, are allocated
// once instead of for every page.
struct ContinuousPages::Parser {
    od::parser parser;
};

ContinuousPages::~ContinuousPages() = default;

ContinuousPages::ContinuousPages(std::string agency, std::string siteNumber, std::vector<std::string> windowUrls,
                                 std::int64_t maxRecords, SeriesChoice series)
    : agency_(std::move(agency)), site_(std::move(siteNumber)), windows_(std::move(windowUrls)),
      maxRecords_(maxRecords), series_(std::move(series)), parser_(std::make_unique<Parser>()) {
    if (windows_.empty()) windows_.emplace_back();
    locationId_ = agency_ + "-" + site_;
    site_ = lineSafe(site_);
    current_ = windows_.front();
    visited_.insert(current_);
}

std::string_view ContinuousPages::valueOf(std::size_t reading) const {
    const Reading& r = readings_[reading];
    return std::string_view(texts_).substr(r.valueAt, r.codeAt - r.valueAt);
}

std::string_view ContinuousPages::codeOf(std::size_t reading) const {
    const Reading& r = readings_[reading];
    const std::size_t end = reading + 1 < readings_.size() ? readings_[reading + 1].valueAt : texts_.size();
    return std::string_view(texts_).substr(r.codeAt, end - r.codeAt);
}

std::string ContinuousPages::addPage(const std::string& text) {
    static_assert(ui::kPageTextPadding >= simdjson::SIMDJSON_PADDING);
    std::string next;
    bool collection = false, hasFeatures = false;
    try {
        // The browser's page text has the padding after it: read in place. Another text (a
        // test's, a file's) is copied into a padded buffer first.
        std::optional<simdjson::padded_string> copy;
        simdjson::padded_string_view json;
        if (text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING) {
            json = simdjson::padded_string_view(text.data(), text.size(), text.capacity());
        } else {
            copy.emplace(text);
            json = simdjson::padded_string_view(copy->data(), copy->size(), copy->size() + simdjson::SIMDJSON_PADDING);
        }
        if (!parser_) parser_ = std::make_unique<Parser>();
        od::document doc = parser_->parser.iterate(json);
        od::object page = doc.get_object();
        for (auto field : page) {
            const std::string_view key = field.unescaped_key();
            if (key == "type") {
                collection = stringOf(field.value()) == "FeatureCollection";
            } else if (key == "features") {
                hasFeatures = true;
                for (auto featureValue : field.value().get_array()) {
                    od::object feature = featureValue.get_object();
                    bool hasProperties = false;
                    for (auto member : feature) {
                        if (member.key() != "properties") continue;  // compared as the page has it, as for properties
                        hasProperties = true;
                        const Properties p = readProperties(member.value().get_object());
                        const ParsedInstant instant = parseIsoInstant(p.time);
                        if (!instant.utc)
                            badPage(instant.problem == InstantProblem::NoOffset
                                        ? "has a reading without a UTC offset (\"" + lineSafe(p.time.substr(0, 40)) +
                                              "\"): its local time could be either of two instants"
                                        : "has a reading whose time is not an instant (\"" +
                                              lineSafe(p.time.substr(0, 40)) + "\")");
                        if (!p.location.empty() && p.location != locationId_)
                            badPage("holds data of " + lineSafe(p.location) + ", not of " + locationId_);
                        if (p.valueIsBad)
                            badPage("has a value at " + lineSafe(p.time.substr(0, 40)) + " that is neither a number nor null");
                        if (!p.unit.empty() && p.unit != series_.serviceUnit)
                            badPage("gives " + series_.parameterWords() + " in " + lineSafe(p.unit) + ", not in " +
                                    series_.serviceUnit + " (" + series_.unitWords + ")");
                        // The readings are bounded (maxRecords) far below what 32-bit offsets reach.
                        const auto valueAt = static_cast<std::uint32_t>(texts_.size());
                        texts_ += p.value;
                        const auto codeAt = static_cast<std::uint32_t>(texts_.size());
                        if (!p.approval.empty()) texts_ += isControl(static_cast<unsigned char>(p.approval.front())) ? ' ' : p.approval.front();
                        if (!p.qualifiers.empty()) {
                            if (!p.approval.empty()) texts_ += ':';
                            texts_ += p.qualifiers;
                        }
                        readings_.push_back(Reading{epochSeconds(*instant.utc), valueAt, codeAt});
                    }
                    if (!hasProperties) badPage("has a feature without properties");
                }
            } else if (key == "links") {
                for (auto linkValue : field.value().get_array()) {
                    std::string rel, href;
                    for (auto member : linkValue.get_object()) {
                        const std::string_view name = member.unescaped_key();
                        if (name == "rel") rel = stringOf(member.value());
                        else if (name == "href") href = stringOf(member.value());
                    }
                    if (rel != "next" || !next.empty()) continue;
                    next = resolvePageLink(current_, href);
                    if (next.empty())
                        badPage("has a next link that is not a web address (\"" + lineSafe(href.substr(0, 200)) + "\")");
                }
            }
        }
    } catch (const simdjson::simdjson_error&) {
        badPage("is not a GeoJSON feature collection");
    }
    if (!collection) badPage("is not a GeoJSON feature collection");
    if (!hasFeatures) badPage("has no list of features");
    ++pages_;
    if (records() > maxRecords_)
        badPage("s hold more readings than the period can have; their next links do not end");

    if (next.empty()) {
        if (++window_ >= windows_.size()) {
            parser_.reset();  // the last page: its buffers (some four bytes for each byte of it) go now
            return {};
        }
        next = windows_[window_];  // the next window's first page
    }
    if (!visited_.insert(next).second)
        badPage(" " + std::to_string(pages_) + " links back to an earlier page; its next links go round in a loop");
    current_ = next;
    return next;
}

std::vector<std::uint32_t> ContinuousPages::timeOrder() const {
    // In time order; of two readings at one instant the one received first comes first, and
    // stays alone.
    std::vector<std::uint32_t> order(readings_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return readings_[a].instant < readings_[b].instant; });
    const auto repeated = std::unique(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return readings_[a].instant == readings_[b].instant;
    });
    order.erase(repeated, order.end());
    return order;
}

void ContinuousPages::appendDataLine(std::string& line, std::uint32_t reading, DayText& day) const {
    line += agency_;
    line += '\t';
    line += site_;
    line += '\t';
    // As isoDateTimeText(fromEpochSeconds(instant)) writes it, the day's part made once a day.
    const std::int64_t instant = readings_[reading].instant;
    std::int64_t days = instant / 86400;
    if (instant % 86400 < 0) --days;
    if (days != day.day) {
        day.day = days;
        day.text = isoDateTimeText(fromEpochSeconds(days * 86400));
        day.text = day.text.size() == 20 ? day.text.substr(0, 11) : std::string();
    }
    if (day.text.empty()) {
        line += isoDateTimeText(fromEpochSeconds(instant));
    } else {
        const auto second = static_cast<int>(instant - days * 86400);
        const char time[9] = {static_cast<char>('0' + second / 36000), static_cast<char>('0' + second / 3600 % 10), ':',
                              static_cast<char>('0' + second / 600 % 6),  static_cast<char>('0' + second / 60 % 10),  ':',
                              static_cast<char>('0' + second % 60 / 10),  static_cast<char>('0' + second % 10),       'Z'};
        line += day.text;
        line.append(time, sizeof time);
    }
    line += '\t';
    line += valueOf(reading);
    line += '\t';
    line += codeOf(reading);
}

void ContinuousPages::forEachDataLine(const std::function<void(std::string_view)>& visit) const {
    std::string line;
    DayText day;
    for (const std::uint32_t i : timeOrder()) {
        line.clear();
        appendDataLine(line, i, day);
        visit(line);
    }
}

std::string ContinuousPages::pageText() const {
    const std::vector<std::uint32_t> order = timeOrder();
    std::string text;
    text.reserve(160 + readings_.size() * (site_.size() + 40));
    const std::string column = "01_" + series_.parameterCode;
    text += "# Continuous " + series_.parameterWords() + " (" + series_.parameterCode + ") of " + agency_ + " " + site_ +
            " from the service's features interface, in " + series_.unitWords + ", times in UTC\r\n";
    text += "agency_cd\tsite_no\tdatetime\t" + column + "\t" + column + "_cd\r\n";
    text += "5s\t15s\t20d\t14n\t10s\r\n";
    DayText day;
    for (const std::uint32_t i : order) {
        appendDataLine(text, i, day);
        text += "\r\n";
    }
    return text;
}

}  // namespace durv
