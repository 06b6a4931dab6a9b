// The prefetch depth.
#include "retrieval/prefetch_setting.h"

#include <algorithm>

namespace durv {

namespace {
// Keeps the prefetch depth in a function's static variable, created with the default on first use
// and shared by the setter and the getter.
std::size_t& depthValue() {
    static std::size_t depth = kDefaultPrefetchDepth;
    return depth;
}
}  // namespace

void setPrefetchDepth(std::size_t depth) { depthValue() = std::min(depth, kLargestPrefetchDepth); }

std::size_t prefetchDepth() { return depthValue(); }

}  // namespace durv
