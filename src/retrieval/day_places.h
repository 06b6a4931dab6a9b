// Where each day of a gage's features is kept: day number (YYYYMMDD) -> place in a list, in
// one flat table of open addressing. A record holds thousands of days, and a node of a
// standard hash map for each was a good part of reading a page.
#pragma once

#include <cstdint>
#include <vector>

namespace durv {

class DayPlaces {
public:
    // The place of `number`, or `place` after it was added because it was not there; and
    // whether it was added.
    struct Found {
        std::uint32_t place;
        bool added;
    };
    Found findOrAdd(std::uint32_t number, std::uint32_t place);
    // Every number's place set again (after the list was put in another order).
    void assign(const std::vector<std::uint32_t>& numbers);

private:
    void grow();
    // A slot holds number + 1 in its high half (0: empty) and the place in its low half.
    std::vector<std::uint64_t> slots_;
    std::size_t used_ = 0;
};

}  // namespace durv
