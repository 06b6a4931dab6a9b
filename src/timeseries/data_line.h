// Takes the date and the value out of one tab-delimited data line of the discharge page.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace durv {

// Where the line's second tab is: the date text is the (up to) 10 characters after it.
// Nothing when the line has fewer than two tabs before its last character.
struct DateColumn {
    std::size_t secondTab = 0;
    std::string_view date;
};
std::optional<DateColumn> findDateColumn(std::string_view line);

// The whole date column, for a date and time field: the characters after the second tab up
// to the next tab or the end of the line ("2024-05-01T04:15:00Z").
std::string_view findDateTimeColumn(std::string_view line, std::size_t secondTab);

// The value text: the characters after the third tab up to the next tab. Nothing when no
// third tab follows the second, or no tab follows the value.
std::optional<std::string_view> findValueColumn(std::string_view line, std::size_t secondTab);

// The day's code, the column after the value ("A", "P", "A:e", "Ice" ...): from the tab that
// ends the value up to the next tab or the end of the line. `value` is the view that
// findValueColumn gave for the same line.
std::string_view findCodeColumn(std::string_view line, std::string_view value);

}  // namespace durv
