// Fuzz target: a body as the browser takes it and a run reads it as the features interface's
// daily values: decompressed first when the input's first byte says gzip or deflate (a page
// that does not decompress, or expands beyond the limit, goes no further), read in place
// (with room after it) or from a copy, for one gage or two asked together. Whatever the page
// holds, it ends in its next page or a HostError, and each gage's data lines are in day order,
// each day once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>

#include "gis/error.h"
#include "platform/network/content_decoding.h"
#include "retrieval/features_pages.h"

namespace {

constexpr std::int64_t kMaxPage = 4 << 20;

std::string pageOf(std::string_view bytes, bool padded) {
    std::string text;
    if (padded) text.reserve(bytes.size() + 64);
    text.assign(bytes);
    if (!padded) text.shrink_to_fit();
    return text;
}

void checkDays(const durv::FeaturesPages& pages, const std::string& site) {
    std::string previous;
    pages.forEachDataLine(site, {}, [&previous](std::string_view line) {
        if (line.find_first_of("\r\n") != std::string_view::npos) std::abort();
        const std::size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
        if (c == std::string_view::npos) std::abort();
        const std::string day(line.substr(b + 1, c - b - 1));
        if (!previous.empty() && day <= previous) std::abort();  // in day order, each day once
        previous = day;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte: its two lowest bits the coding (1 gzip, 2 deflate, else none), then
    // whether the text has room after it, and whether two gages were asked together.
    const unsigned mode = data[0];
    const unsigned coding = mode & 3;
    std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (coding == 1 || coding == 2) {
        std::vector<QByteArray> pieces;
        for (std::size_t at = 0; at < body.size(); at += 997)
            pieces.emplace_back(body.data() + at, static_cast<qsizetype>(std::min<std::size_t>(997, body.size() - at)));
        std::string page;
        const auto decoded = durv::platform::network::decodeBody(coding == 1 ? "gzip" : "deflate", pieces, kMaxPage,
                                                                 66, page);
        if (decoded != durv::platform::network::Decoding::Done) return 0;
        if (static_cast<std::int64_t>(page.size()) > kMaxPage || page.capacity() < page.size() + 66) std::abort();
        body = std::move(page);
    }
    const bool padded = (mode & 4) != 0;
    const bool together = (mode & 8) != 0;
    const std::vector<std::string> sites = together ? std::vector<std::string>{"01646500", "01638500"}
                                                    : std::vector<std::string>{"01646500"};
    durv::FeaturesPages pages("USGS", sites, "http://127.0.0.1:9/collections/daily/items?limit=10", {}, {}, {}, {});
    try {
        pages.addPage(pageOf(body, padded));
    } catch (const durv::HostError&) {
        return 0;
    }
    for (const auto& site : sites) checkDays(pages, site);
    return 0;
}
