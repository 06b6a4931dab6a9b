// One page of the features interface as its JSON holds it, read with simdjson: the members the
// checks and the data lines need, nothing else built. simdjson reads a page at gigabytes a
// second into a compact tape, where a tree of JSON values would cost many times the page in
// memory and time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durv {

// What a member holds, as far as the checks care.
enum class JsonKind { Missing, Null, String, Number, Integer, Other };

// The texts are views of the parser's copy of the page: valid until the next page is read in
// the same thread.
struct FeatureJson {
    bool hasProperties = false;  // "properties" is an object
    std::string_view time;       // empty when it is no text
    // monitoring_location_id, parameter_code, statistic_id, unit_of_measure: none when the
    // feature does not carry them as text.
    std::optional<std::string_view> location, parameter, statistic, unit;
    JsonKind valueKind = JsonKind::Missing;
    std::string value;  // a string's text, or a number in its shortest form
    std::string_view approval;
    std::vector<std::string_view> qualifiers;  // a string, or the strings of a list
};

struct LinkJson {
    std::string rel, href;
};

struct FeaturesPageJson {
    std::string type;
    bool hasFeatures = false;  // "features" is a list
    std::optional<std::int64_t> numberMatched;
    std::vector<LinkJson> links;
};

// Reads a page; none when it is not JSON at all (or breaks off). When it is a feature
// collection ("type" is "FeatureCollection" and "features" a list), each feature goes to
// `visit` in the page's order before the call returns: one FeatureJson made again for each,
// valid during its visit, never a list of them all (a page of 50,000 features would make one
// of some 10 MB). A text that has the parser's padding after it (its capacity) is read in
// place, without a copy.
std::optional<FeaturesPageJson> readFeaturesPage(const std::string& text,
                                                 const std::function<void(const FeatureJson&)>& visit);

}  // namespace durv
