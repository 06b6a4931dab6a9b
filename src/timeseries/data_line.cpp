// Counting tabs in a data line.
#include "timeseries/data_line.h"

#include <cstring>

namespace durv {

namespace {
// Cuts a tab-delimited line into columns by counting tabs, without copying. findDateColumn comes
// first: the second tab it reports is where findDateTimeColumn and findValueColumn start, and
// findCodeColumn goes on from the value's view. The results point into the caller's line and are
// valid only as long as its text.
constexpr char kTab = '\t';
constexpr std::size_t kDateLength = 10;

// Position of the first tab in line[from, to), or npos.
std::size_t findTab(std::string_view line, std::size_t from, std::size_t to) {
    // Without this test, to - from would wrap around to a huge length when from lies beyond to.
    if (from >= to) return std::string_view::npos;
    const void* hit = std::memchr(line.data() + from, kTab, to - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - line.data()) : std::string_view::npos;
}
}  // namespace

std::optional<DateColumn> findDateColumn(std::string_view line) {
    // The last character never counts as the second tab: the date must have room to start.
    const std::size_t limit = line.empty() ? 0 : line.size() - 1;
    const std::size_t first = findTab(line, 0, limit);
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = findTab(line, first + 1, limit);
    if (second == std::string_view::npos) return std::nullopt;
    // substr stops at the end of the line, so the date may be shorter than 10 characters; its
    // content is not checked here.
    return DateColumn{second, line.substr(second + 1, kDateLength)};
}

std::string_view findDateTimeColumn(std::string_view line, std::size_t secondTab) {
    const std::size_t end = findTab(line, secondTab + 1, line.size());
    return line.substr(secondTab + 1, end == std::string_view::npos ? std::string_view::npos : end - secondTab - 1);
}

std::optional<std::string_view> findValueColumn(std::string_view line, std::size_t secondTab) {
    const std::size_t third = findTab(line, secondTab + 1, line.size());
    if (third == std::string_view::npos) return std::nullopt;
    const std::size_t end = findTab(line, third + 1, line.size());
    if (end == std::string_view::npos) return std::nullopt;
    return line.substr(third + 1, end - third - 1);
}

std::string_view findCodeColumn(std::string_view line, std::string_view value) {
    // The pointer difference is defined only if value points into line. With the value "12.5" at
    // offset 25, the code starts at 25 + 4 + 1 = 30, just past the closing tab.
    const auto start = static_cast<std::size_t>(value.data() - line.data()) + value.size() + 1;
    if (start > line.size()) return {};
    const std::size_t end = findTab(line, start, line.size());
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace durv
