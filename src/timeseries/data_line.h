// Takes the date and the value out of one tab-delimited data line of the discharge page.
#pragma once

#include <cstddef>
#include <string_view>

namespace durv {

// Where the line's second tab is: the date text is the (up to) 10 characters after it.
// Fails when the line has fewer than two tabs before its last character.
struct DateColumn {
    bool found = false;
    std::size_t secondTab = 0;
    std::string_view date;
};
DateColumn findDateColumn(std::string_view line);

// The value text: the characters after the third tab up to the next tab. Fails (nothing
// found) when no third tab follows the second, or no tab follows the value.
struct ValueColumn {
    bool found = false;
    std::string_view value;
};
ValueColumn findValueColumn(std::string_view line, std::size_t secondTab);

}  // namespace durv
