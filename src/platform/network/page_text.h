// The text a person gets by selecting and copying a whole page the browser shows: the page's
// lines, each ended by CR LF.
#pragma once

#include <string>
#include <string_view>

namespace durv::platform {

// Line ends in the page may be LF, CR LF or a lone CR; a last line without one is still a
// line. Other bytes are kept as they are.
std::string copiedPageText(std::string_view page);

}  // namespace durv::platform
