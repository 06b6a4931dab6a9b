// Aligned columns for the listing commands: a header line and rows, each column as wide as
// its widest cell, two blanks between columns, the last column not padded.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace durv::cli {

class TextTable {
public:
    explicit TextTable(std::vector<std::string> headers) : headers_(std::move(headers)) {}
    void addRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
    void print(std::ostream& out) const;

private:
    std::vector<std::string> headers_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace durv::cli
