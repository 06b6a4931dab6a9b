// The body of an answer in the Content-Encoding it came in, decompressed in one pass once it
// has all arrived. The browser asks for gzip and deflate itself instead of leaving them to Qt:
// Qt hands a decompressed page over in small pieces through its buffers, which cost three
// times the decompression itself, while the compressed body is a small part of the page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>

namespace durv::platform::network {

// What the browser sends as Accept-Encoding.
inline constexpr const char* kAcceptedEncodings = "gzip, deflate";

enum class Decoding {
    NotEncoded,  // the pieces are the page as they are
    Done,      // `page` holds the page
    Damaged,   // the stream does not decompress, or the encoding is none the browser reads
    TooLarge,  // the page would be more than the most bytes allowed
};

// The page that `pieces` (the body as it arrived, in order) hold in `encoding` (the
// Content-Encoding header: gzip, x-gzip, deflate; empty or identity: NotEncoded) into `page`,
// with `room` bytes of capacity after it for what the caller adds. At most `maxBytes` bytes
// of page are made.
Decoding decodeBody(std::string_view encoding, const std::vector<QByteArray>& pieces, std::int64_t maxBytes,
                    std::size_t room, std::string& page);

}  // namespace durv::platform::network
