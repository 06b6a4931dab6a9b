// The flat table of day places.
#include "retrieval/day_places.h"

namespace durv {

namespace {

std::size_t slotOf(std::uint32_t number, std::size_t mask) {
    return static_cast<std::size_t>((std::uint64_t{number} * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

DayPlaces::Found DayPlaces::findOrAdd(std::uint32_t number, std::uint32_t place) {
    // At most half the slots are filled, so a probe always meets an empty one and ends. With 8192
    // slots, the 4097th number triggers growth.
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    // The upper half of a slot holds number + 1, so number 0 at place 0 still differs from an
    // empty slot, which is 0.
    const std::uint64_t key = std::uint64_t{number} + 1;
    for (std::size_t i = slotOf(number, mask);; i = (i + 1) & mask) {
        if (slots_[i] == 0) {
            slots_[i] = key << 32 | place;
            ++used_;
            return {place, true};
        }
        if (slots_[i] >> 32 == key) return {static_cast<std::uint32_t>(slots_[i]), false};
    }
}

// Keeps the slots already allocated. A repeated number keeps its first index: 7, 9, 7 gives 7
// place 0 and 9 place 1.
void DayPlaces::assign(const std::vector<std::uint32_t>& numbers) {
    slots_.assign(slots_.size(), 0);
    used_ = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) findOrAdd(numbers[i], static_cast<std::uint32_t>(i));
}

void DayPlaces::grow() {
    // Room for some ten years of days at first, a record's usual length.
    std::vector<std::uint64_t> old(slots_.empty() ? 8192 : 2 * slots_.size(), 0);
    // Sizes stay powers of two, as the mask needs. A new mask moves the home slots, so each entry
    // is placed again.
    old.swap(slots_);
    used_ = 0;
    const std::size_t mask = slots_.size() - 1;
    for (const std::uint64_t slot : old) {
        if (slot == 0) continue;
        std::size_t i = slotOf(static_cast<std::uint32_t>((slot >> 32) - 1), mask);
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = slot;
        ++used_;
    }
}

}  // namespace durv
