// One page of the features interface as its JSON holds it, read with simdjson: the members the
// checks and the data lines need, nothing else built. simdjson reads a page at gigabytes a
// second into a compact tape, where a tree of JSON values would cost many times the page in
// memory and time.
#pragma once

#include <cstdint>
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
    std::vector<FeatureJson> features;
    std::optional<std::int64_t> numberMatched;
    std::vector<LinkJson> links;
};

// Reads a page; none when it is not JSON at all (or breaks off). Its texts are valid until the
// next call in the same thread.
std::optional<FeaturesPageJson> readFeaturesPage(std::string_view text);

}  // namespace durv
