// The room of the page text let go last, used for the next page. Pages of a large run are
// some 17 MB each, made one after another: fresh memory for each would be faulted in by the
// kernel page by page, and the allocator, which takes blocks of that size from the heap once
// one was freed, leaves them among smaller blocks, where the process's memory grows by pages.
#pragma once

#include <memory>
#include <string>

namespace durv::platform::network {

// An empty text with the room of the page let go last, or a new one.
std::string takeSparePageText();

// The page text as the browser hands it out; once its last holder lets go, its room becomes the
// spare (the larger of two is kept: one page's room at most stays with the process).
std::shared_ptr<const std::string> sharedPageText(std::string text);

}  // namespace durv::platform::network
