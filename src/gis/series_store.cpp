// The codes of update runs: which days are provisional.
#include "gis/series_store.h"

#include "gis/error.h"

namespace durv {

namespace {
// Keeps the rule for provisional codes as a C++ test and as an SQL condition, both built on this
// character so that they agree. The instant methods' defaults, which only throw, follow.
constexpr char kProvisionalStart = 'P';
}  // namespace

bool isProvisionalCodeText(std::string_view code) { return !code.empty() && code.front() == kProvisionalStart; }

// Null or a number is not provisional, since only text is examined.
bool isProvisionalCode(const Value& code) {
    const auto* text = std::get_if<std::string>(&code);
    return text && isProvisionalCodeText(*text);
}

std::string provisionalCodeCondition(const std::string& column) {
    // substr counts from 1. SQLite's LIKE would by default take a lower-case "p" as well.
    return "substr(" + column + ", 1, 1) = '" + std::string(1, kProvisionalStart) + "'";
}

namespace {
[[noreturn]] void noInstants() {
    throw HostError(err::GdbIo, "This table's store keeps days only; its instants cannot be brought up to date in place.");
}
}  // namespace

// A store of instants has to override all four of these.
std::optional<std::int64_t> ISeriesStore::lastInstant(std::int32_t, std::int32_t) { noInstants(); }
std::optional<std::int64_t> ISeriesStore::firstProvisionalInstant(std::int32_t, std::int32_t) { noInstants(); }
std::map<std::int64_t, bool> ISeriesStore::instantsFrom(std::int32_t, std::int32_t, std::int64_t) { noInstants(); }
std::int64_t ISeriesStore::removeInstants(std::int32_t, std::int32_t, const std::vector<std::int64_t>&) { noInstants(); }

}  // namespace durv
