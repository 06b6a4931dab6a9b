// Reading a features page with simdjson's DOM parser, which picks the fastest kernel the
// processor has at run time (its On Demand front end would be bound to the build's baseline).
#include "retrieval/features_json.h"

#include <algorithm>
#include <charconv>

#include <simdjson.h>

namespace durv {

namespace {

namespace dom = simdjson::dom;

JsonKind kindOf(const dom::element& v) {
    switch (v.type()) {
        case dom::element_type::NULL_VALUE: return JsonKind::Null;
        case dom::element_type::STRING: return JsonKind::String;
        case dom::element_type::INT64:
        case dom::element_type::UINT64: return JsonKind::Integer;
        case dom::element_type::DOUBLE: return JsonKind::Number;
        default: return JsonKind::Other;
    }
}

// A string member's text, or the empty text for any other kind (as the checks read it).
std::string_view stringOf(const dom::element& v) {
    std::string_view text;
    if (v.get_string().get(text) != simdjson::SUCCESS) return {};
    return text;
}

std::optional<std::string_view> optionalString(const dom::element& v) {
    std::string_view text;
    if (v.get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
    return text;
}

// A number in its shortest decimal form that reads back the same.
std::string numberText(const dom::element& v) {
    char text[32];
    std::to_chars_result end{};
    if (v.type() == dom::element_type::INT64) end = std::to_chars(text, text + sizeof text, int64_t(v));
    else if (v.type() == dom::element_type::UINT64) end = std::to_chars(text, text + sizeof text, uint64_t(v));
    else end = std::to_chars(text, text + sizeof text, double(v));
    return std::string(text, end.ptr);
}

void readProperties(const dom::object& properties, FeatureJson& f) {
    f.hasProperties = true;
    for (const auto [key, v] : properties) {
        if (key == "time") {
            f.time = stringOf(v);
        } else if (key == "monitoring_location_id") {
            f.location = optionalString(v);
        } else if (key == "parameter_code") {
            f.parameter = optionalString(v);
        } else if (key == "statistic_id") {
            f.statistic = optionalString(v);
        } else if (key == "value") {
            f.valueKind = kindOf(v);
            if (f.valueKind == JsonKind::String) f.value.assign(stringOf(v));
            else if (f.valueKind == JsonKind::Number || f.valueKind == JsonKind::Integer) f.value = numberText(v);
            else f.value.clear();
        } else if (key == "unit_of_measure") {
            f.unit = optionalString(v);
        } else if (key == "approval_status") {
            f.approval = stringOf(v);
        } else if (key == "qualifier") {
            f.qualifiers.clear();
            if (v.is_string()) {
                f.qualifiers.push_back(stringOf(v));
            } else if (v.is_array()) {
                for (const dom::element q : dom::array(v))
                    if (q.is_string()) f.qualifiers.push_back(stringOf(q));
            }
        }
    }
}

// Into `f`, whose text and list keep their room from feature to feature.
void readFeature(const dom::element& feature, FeatureJson& f) {
    const auto clear = [&f] {
        f.hasProperties = false;
        f.time = {};
        f.location = f.parameter = f.statistic = f.unit = std::nullopt;
        f.valueKind = JsonKind::Missing;
        f.value.clear();
        f.approval = {};
        f.qualifiers.clear();
    };
    clear();
    if (!feature.is_object()) return;
    for (const auto [key, v] : dom::object(feature)) {
        if (key != "properties") continue;
        clear();  // the last "properties" counts
        if (v.is_object()) readProperties(dom::object(v), f);
    }
}

}  // namespace

std::optional<FeaturesPageJson> readFeaturesPage(const std::string& text,
                                                 const std::function<void(const FeatureJson&)>& visit) {
    // One parser and document per thread keep their buffers from page to page.
    thread_local dom::parser parser;
    thread_local dom::document document;
    std::optional<simdjson::padded_string> copy;
    if (text.capacity() - text.size() < simdjson::SIMDJSON_PADDING) copy.emplace(text);
    // Room for pages somewhat larger than this one: the parser would otherwise make its
    // buffers anew (and the system map them afresh) for every page a little larger than all
    // before, as the pages of a run mostly are. Without the room, parsing makes what it needs,
    // or says it cannot.
    const std::size_t room = std::min(parser.max_capacity(), text.size() + text.size() / 4);
    if (text.size() > parser.capacity() && parser.allocate(room) != simdjson::SUCCESS) return std::nullopt;
    if (text.size() > document.capacity() && document.allocate(room) != simdjson::SUCCESS) return std::nullopt;
    dom::element doc;
    const auto parsed = copy ? parser.parse_into_document(document, copy->data(), copy->size(), false)
                             : parser.parse_into_document(document, text.data(), text.size(), false);
    if (parsed.get(doc) != simdjson::SUCCESS) return std::nullopt;
    FeaturesPageJson page;
    if (!doc.is_object()) return page;
    dom::array features;  // the last "features" member, when it is a list
    for (const auto [key, v] : dom::object(doc)) {
        if (key == "type") {
            page.type = stringOf(v);
        } else if (key == "features") {
            page.hasFeatures = v.is_array();
            if (page.hasFeatures) features = dom::array(v);
        } else if (key == "numberMatched") {
            page.numberMatched.reset();
            if (v.type() == dom::element_type::INT64) page.numberMatched = int64_t(v);
        } else if (key == "links") {
            page.links.clear();
            if (!v.is_array()) continue;
            for (const dom::element link : dom::array(v)) {
                LinkJson l;
                if (link.is_object())
                    for (const auto [name, member] : dom::object(link)) {
                        if (name == "rel") l.rel = stringOf(member);
                        else if (name == "href") l.href = stringOf(member);
                    }
                page.links.push_back(std::move(l));
            }
        }
    }
    if (page.type == "FeatureCollection" && page.hasFeatures) {
        FeatureJson f;
        for (const dom::element feature : features) {
            readFeature(feature, f);
            visit(f);
        }
    }
    return page;
}

}  // namespace durv
