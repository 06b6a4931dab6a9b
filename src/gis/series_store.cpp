// Codes of update runs.
#include "gis/series_store.h"

namespace durv {

bool isProvisionalCode(const Value& code) {
    const auto* text = std::get_if<std::string>(&code);
    return text && !text->empty() && (*text)[0] == 'P';
}

}  // namespace durv
