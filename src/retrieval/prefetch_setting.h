// How many gages' pages a run requests ahead of the gage it is writing: 0 sends one request
// at a time, each page captured, read and written before the next is asked for. The
// programs set it from --prefetch or the desktop's settings.
#pragma once

#include <cstddef>

namespace durv {

inline constexpr std::size_t kDefaultPrefetchDepth = 4;
// Pages held ahead are kept in memory (each up to the page size limit): a bound on both.
inline constexpr std::size_t kLargestPrefetchDepth = 32;

// The process-wide value; setting clamps it to kLargestPrefetchDepth.
void setPrefetchDepth(std::size_t depth);
std::size_t prefetchDepth();

}  // namespace durv
