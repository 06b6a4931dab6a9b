// The text a person gets by selecting and copying a whole page the browser shows: the page's
// lines, each ended by CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace durv::platform::network {

// Line ends in the page may be LF, CR LF or a lone CR; a last line without one is still a
// line. Other bytes are kept as they are.
std::string copiedPageText(std::string_view page);
// The same made of a whole page in one text: the text itself, its last line's CR LF added in
// place, when it has no line end to change (a JSON page is one line); else as above.
std::string copiedPageTextOf(std::string&& page);

// The same text built from the page's pieces as they arrived, in one allocation of the exact
// size and the padding of a JSON parser (ui::kPageTextPadding): measure() every piece in order, then append() the same pieces in the same order (each
// may be released once appended), then take() the text.
class CopiedPageBuilder {
public:
    void measure(std::string_view piece);
    void append(std::string_view piece);
    std::string take();

private:
    struct Scan {
        bool afterCr = false;      // the byte before was a CR: an LF right after belongs to it
        bool inLine = false;       // the current line has content and no terminator yet
    };
    template <class Out>
    static void scan(Scan& state, std::string_view piece, Out&& out);

    Scan measured_, appended_;
    std::size_t size_ = 0;
    std::string text_;
};

}  // namespace durv::platform::network
