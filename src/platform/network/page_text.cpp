// Page text as the copy command delivers it.
#include "platform/network/page_text.h"

namespace durv::platform {

std::string copiedPageText(std::string_view page) {
    std::string text;
    text.reserve(page.size() + page.size() / 32 + 2);
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const char c = page[i];
        if (c != '\n' && c != '\r') continue;
        text.append(page.substr(lineStart, i - lineStart));
        text += "\r\n";
        if (c == '\r' && i + 1 < page.size() && page[i + 1] == '\n') ++i;
        lineStart = i + 1;
    }
    if (lineStart < page.size()) {
        text.append(page.substr(lineStart));
        text += "\r\n";
    }
    return text;
}

}  // namespace durv::platform
