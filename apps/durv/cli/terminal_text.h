// Text from outside (site numbers, names from the map and the geodatabase, the service's and
// the network's error texts) as `durv run` prints it: control characters are shown as escapes,
// so such text can neither start a line of its own nor steer the terminal.
#pragma once

#include <string>
#include <string_view>

namespace durv::cli {

// \r \n \t... become "\r", "\n"; other C0 controls, DEL and the C1 controls (in their UTF-8
// form) become "\xNN" per byte. Tabs stay: they move the cursor, nothing else. Everything else,
// bytes of other encodings included, is kept as it is.
std::string escapeControls(std::string_view text);

// A message box's text: escaped like escapeControls, except that the text's CR LF pairs,
// the message's own line breaks, become a line break and two blanks, so that no line of a
// message starts where the program's own lines do.
std::string messageLines(std::string_view text);

}  // namespace durv::cli
