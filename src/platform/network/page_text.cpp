// Page text as the copy command delivers it.
#include "platform/network/page_text.h"

namespace durv::platform::network {

// Calls out(run) for every run of the copied text the piece gives.
template <class Out>
void CopiedPageBuilder::scan(Scan& state, std::string_view piece, Out&& out) {
    std::size_t i = 0;
    while (i < piece.size()) {
        if (state.afterCr) {
            state.afterCr = false;
            if (piece[i] == '\n') {
                ++i;
                continue;
            }
        }
        const std::size_t end = piece.find_first_of("\r\n", i);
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
    if (text_.capacity() < size_ + 2) text_.reserve(size_ + 2);
    scan(appended_, piece, [this](std::string_view run) { text_.append(run); });
}

std::string CopiedPageBuilder::take() {
    if (appended_.inLine) text_ += "\r\n";
    appended_ = measured_ = {};
    size_ = 0;
    return std::move(text_);
}

std::string copiedPageText(std::string_view page) {
    CopiedPageBuilder builder;
    builder.measure(page);
    builder.append(page);
    return builder.take();
}

}  // namespace durv::platform::network
