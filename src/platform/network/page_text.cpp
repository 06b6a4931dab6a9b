// Page text as the copy command delivers it.
#include "platform/network/page_text.h"

#include <cstring>

#include "toolkit/browser.h"

namespace durv::platform::network {

namespace {
// The first CR or LF at or after i, or npos: a memchr for each (find_first_of would test every
// byte against the pair, a call per byte). The next LF is kept in `lf` while it lies ahead,
// and the CR is searched only up to it, so every byte is searched once for each.
std::size_t lineEnd(std::string_view piece, std::size_t i, std::size_t& lf) {
    const char* const begin = piece.data();
    if (lf == std::string_view::npos || lf < i) {
        const void* hit = std::memchr(begin + i, '\n', piece.size() - i);
        lf = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - begin) : piece.size();
    }
    if (const void* cr = std::memchr(begin + i, '\r', lf - i))
        return static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
    return lf < piece.size() ? lf : std::string_view::npos;
}
}  // namespace

// Calls out(run) for every run of the copied text the piece gives.
template <class Out>
void CopiedPageBuilder::scan(Scan& state, std::string_view piece, Out&& out) {
    std::size_t i = 0;
    std::size_t lf = std::string_view::npos;  // not searched yet
    while (i < piece.size()) {
        if (state.afterCr) {
            state.afterCr = false;
            if (piece[i] == '\n') {
                ++i;
                continue;
            }
        }
        const std::size_t end = lineEnd(piece, i, lf);
        if (end == std::string_view::npos) {
            out(piece.substr(i));
            state.inLine = true;
            return;
        }
        out(piece.substr(i, end - i));
        out(std::string_view("\r\n"));
        state.inLine = false;
        state.afterCr = piece[end] == '\r';
        i = end + 1;
    }
}

void CopiedPageBuilder::measure(std::string_view piece) {
    scan(measured_, piece, [this](std::string_view run) { size_ += run.size(); });
}

void CopiedPageBuilder::append(std::string_view piece) {
    // Room for a line end the last line may lack, and the padding a JSON parser reads past it.
    const std::size_t room = size_ + 2 + ui::kPageTextPadding;
    if (text_.capacity() < room) text_.reserve(room);
    scan(appended_, piece, [this](std::string_view run) { text_.append(run); });
}

std::string CopiedPageBuilder::take() {
    if (appended_.inLine) text_ += "\r\n";
    appended_ = measured_ = {};
    size_ = 0;
    return std::move(text_);
}

std::string copiedPageTextOf(std::string&& page) {
    if (std::memchr(page.data(), '\n', page.size()) || std::memchr(page.data(), '\r', page.size()))
        return copiedPageText(page);
    if (!page.empty()) {
        if (page.capacity() < page.size() + 2 + ui::kPageTextPadding) page.reserve(page.size() + 2 + ui::kPageTextPadding);
        page += "\r\n";
    }
    return std::move(page);
}

std::string copiedPageText(std::string_view page) {
    CopiedPageBuilder builder;
    builder.measure(page);
    builder.append(page);
    return builder.take();
}

}  // namespace durv::platform::network
