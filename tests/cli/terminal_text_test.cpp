// What `durv run` prints of text from outside: control characters escaped, the rest kept.
#include <gtest/gtest.h>

#include "cli/terminal_text.h"

namespace durv::cli {
namespace {

// Every case sends one text through two functions that differ in how they treat a CR LF pair.
// escapeControls spells the pair out and keeps the text on one line, while messageLines breaks
// there, indents the next line by two spaces and drops a pair that ends the text. A lone CR or LF
// is escaped by both.
struct EscapeCase {
    std::string text;
    std::string escaped;   // by escapeControls
    std::string message;   // by messageLines
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Escaping the text
// keeps a case's control characters out of the test log.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << escapeControls(c.text); }

class TerminalText : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(TerminalText, ShowsControlCharactersAsEscapes) {
    EXPECT_EQ(escapeControls(GetParam().text), GetParam().escaped);
    EXPECT_EQ(messageLines(GetParam().text), GetParam().message);
}

// The explicit length 9 keeps the text after the embedded NUL. "\x9b" and "2J" are separate
// literals because a hex escape would otherwise swallow the 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalText,
    ::testing::Values(
        EscapeCase{"01646500", "01646500", "01646500"},
        EscapeCase{"", "", ""},
        EscapeCase{"a\r\nX-Injected: 1", "a\\r\\nX-Injected: 1", "a\n  X-Injected: 1"},
        EscapeCase{"a\nb\rc", "a\\nb\\rc", "a\\nb\\rc"},
        EscapeCase{"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        EscapeCase{std::string("nul\0bel\a\x7f", 9), "nul\\x00bel\\x07\\x7f", "nul\\x00bel\\x07\\x7f"},
        EscapeCase{"tab\tstays", "tab\tstays", "tab\tstays"},
        EscapeCase{"csi \xc2\x9b" "2J", "csi \\xc2\\x9b2J", "csi \\xc2\\x9b2J"},
        EscapeCase{"caf\xc3\xa9 \xe9 \\x", "caf\xc3\xa9 \xe9 \\x", "caf\xc3\xa9 \xe9 \\x"},
        EscapeCase{"description\r\n13", "description\\r\\n13", "description\n  13"},
        EscapeCase{"closing\r\n", "closing\\r\\n", "closing"},
        EscapeCase{"\xc2", "\xc2", "\xc2"}));

}  // namespace
}  // namespace durv::cli
