// The body of an answer in the Content-Encoding it came in, decompressed in one pass once it
// has all arrived. The browser asks for gzip and deflate itself instead of leaving them to Qt:
// Qt hands a decompressed page over in small pieces through its buffers, which cost three
// times the decompression itself, while the compressed body is a small part of the page.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <QByteArray>

namespace durv::platform::network {

// What the browser sends as Accept-Encoding.
inline constexpr const char* kAcceptedEncodings = "gzip, deflate";

enum class Decoding {
    Done,      // the pieces hold the page
    Damaged,   // the stream does not decompress, or the encoding is none the browser reads
    TooLarge,  // the page would be more than the most bytes allowed
};

// Replaces `pieces` (the body as it arrived, in order) with the page they hold in `encoding`
// (the Content-Encoding header: gzip, x-gzip, deflate; empty or identity: as it is), and
// `bytes` with its size. At most `maxBytes` bytes of page are made.
Decoding decodeBody(std::string_view encoding, std::vector<QByteArray>& pieces, std::int64_t maxBytes, std::int64_t& bytes);

}  // namespace durv::platform::network
