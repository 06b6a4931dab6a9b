// The codes of update runs: which days are provisional.
#include "gis/series_store.h"

namespace durv {

namespace {
constexpr char kProvisionalStart = 'P';
}  // namespace

bool isProvisionalCodeText(std::string_view code) { return !code.empty() && code.front() == kProvisionalStart; }

bool isProvisionalCode(const Value& code) {
    const auto* text = std::get_if<std::string>(&code);
    return text && isProvisionalCodeText(*text);
}

std::string provisionalCodeCondition(const std::string& column) {
    return "substr(" + column + ", 1, 1) = '" + std::string(1, kProvisionalStart) + "'";
}

}  // namespace durv
