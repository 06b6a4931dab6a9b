// The JSON documents of the listing commands (--format json): one ordered document each.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace durv::cli {

using Json = nlohmann::ordered_json;

// Null for an empty text.
inline Json textOrNull(const std::string& text) { return text.empty() ? Json() : Json(text); }

}  // namespace durv::cli
