// Aligned columns; widths count UTF-8 characters, not bytes, so names with accents line up.
#include "cli/text_table.h"

#include <algorithm>

namespace durv::cli {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts code points:
// "é" is two bytes and one column. A wide character or a combining mark also counts as one.
std::size_t displayWidth(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void TextTable::print(std::ostream& out) const {
    // The headers set the number of columns: cells beyond them are neither measured nor printed,
    // and a shorter row simply ends early.
    std::vector<std::size_t> widths(headers_.size());
    const auto measure = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], displayWidth(cells[i]));
    };
    measure(headers_);
    for (const auto& row : rows_) measure(row);
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
            if (i) text += "  ";
            text += cells[i];
            // Cannot go below zero, because measure has already seen this same cell.
            if (i + 1 < cells.size()) text += std::string(widths[i] - displayWidth(cells[i]), ' ');
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << '\n';
    };
    line(headers_);
    for (const auto& row : rows_) line(row);
}

}  // namespace durv::cli
