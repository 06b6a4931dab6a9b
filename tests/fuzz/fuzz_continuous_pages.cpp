// Fuzz target: a page of the continuous collection as a run takes it, read in place (the
// browser's text, with room after it) or from a copy, as the input's first byte says; then a
// second page, the rest of the input cut at its middle, in the same gage's window. Whatever
// the pages hold, each ends in its next page or a HostError, and the page text made of the
// readings has one line of five fields per instant, in time order, each instant once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gis/error.h"
#include "gis/instant.h"
#include "retrieval/continuous_pages.h"

namespace {

std::string pageOf(std::string_view bytes, bool padded) {
    std::string text;
    if (padded) text.reserve(bytes.size() + 64);
    text.assign(bytes);
    if (!padded) text.shrink_to_fit();
    return text;
}

// The data lines after the three head lines: five fields, the instant in the third, rising.
void checkPageText(const std::string& text) {
    std::size_t at = 0;
    std::int64_t previous = 0;
    bool first = true;
    for (int line = 0; at < text.size(); ++line) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) std::abort();  // every line ends in CR LF
        const std::string_view row(text.data() + at, end - at);
        at = end + 2;
        if (row.find_first_of("\r\n") != std::string_view::npos) std::abort();
        if (line < 3) continue;
        std::size_t tabs[4], found = 0;
        for (std::size_t i = 0; i < row.size() && found <= 4; ++i)
            if (row[i] == '\t') {
                if (found == 4) std::abort();  // more than five fields
                tabs[found++] = i;
            }
        if (found != 4) std::abort();
        const auto instant = durv::parseStoredInstant(row.substr(tabs[1] + 1, tabs[2] - tabs[1] - 1));
        if (!instant) std::abort();
        const std::int64_t seconds = durv::epochSeconds(*instant);
        if (!first && seconds <= previous) std::abort();  // in time order, each instant once
        previous = seconds;
        first = false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool padded = (data[0] & 1) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string_view pages[] = {rest.substr(0, rest.size() / 2), rest.substr(rest.size() / 2)};
    durv::ContinuousPages window("USGS", "01646500", {"http://127.0.0.1:9/collections/continuous/items?time=a"}, 100000);
    try {
        std::string next = window.addPage(pageOf(rest, padded));
        // A next link to follow: the halves as two more pages of it.
        for (const std::string_view page : pages) {
            if (next.empty()) break;
            next = window.addPage(pageOf(page, padded));
        }
    } catch (const durv::HostError&) {
    }
    checkPageText(window.pageText());
    return 0;
}
