// Escaping of control characters for the terminal.
#include "cli/terminal_text.h"

namespace durv::cli {

namespace {

void appendHex(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// Appends text[i] (and, for a UTF-8 C1 control, the byte after it) escaped when needed;
// returns the index of the last byte consumed.
std::size_t appendEscaped(std::string& out, std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
        case '\r': out += "\\r"; return i;
        case '\n': out += "\\n"; return i;
        case '\t': out += '\t'; return i;
        default: break;
    }
    if (c < 0x20 || c == 0x7f) {
        appendHex(out, c);
        return i;
    }
    // U+0080..U+009F: C2 80..C2 9F in UTF-8; some terminals act on them (CSI is U+009B).
    if (c == 0xc2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9f) {
            appendHex(out, c);
            appendHex(out, next);
            return i + 1;
        }
    }
    out += static_cast<char>(c);
    return i;
}

}  // namespace

std::string escapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) i = appendEscaped(out, text, i);
    return out;
}

std::string messageLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            if (i + 2 < text.size()) out += "\n  ";  // a closing line break adds no empty line
            ++i;
            continue;
        }
        i = appendEscaped(out, text, i);
    }
    return out;
}

}  // namespace durv::cli
