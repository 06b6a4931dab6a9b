// Decompressing an answer's body: a gzip page whose trailer gives its size with libdeflate,
// twice as fast as zlib, in one call; anything else (several members, a trailer that is not
// the size, deflate) with zlib's stream.
#include "platform/network/content_decoding.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace durv::platform::network {

namespace {

constexpr std::int64_t kPieceBytes = std::int64_t{1} << 20;  // the first room, without a size to go by

std::string lowered(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

struct Inflater {
    z_stream stream{};
    bool open = false;
    explicit Inflater(int windowBits) { open = inflateInit2(&stream, windowBits) == Z_OK; }
    ~Inflater() {
        if (open) inflateEnd(&stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

// The gzip trailer's size of the last member (modulo 4 GiB): a first guess of the page's
// size, so that a page mostly comes out in one piece. No more than deflate can expand to
// (some 1,032 times), whatever a trailer says.
std::int64_t gzipSizeHint(const std::string& body) {
    if (body.size() < 18 || static_cast<unsigned char>(body[0]) != 0x1f || static_cast<unsigned char>(body[1]) != 0x8b)
        return 0;
    std::int64_t size = 0;
    for (int i = 1; i <= 4; ++i) size = size << 8 | static_cast<unsigned char>(body[body.size() - static_cast<std::size_t>(i)]);
    return std::min(size, static_cast<std::int64_t>(body.size()) * 1032);
}

// Inflates `body` with `windowBits` (zlib's: 15 + 32 reads a gzip or zlib header, -15 raw
// deflate) into `page`; gzip members one after another are read as one page.
Decoding inflateAll(const std::string& body, int windowBits, std::int64_t maxBytes, std::size_t room, std::string& page) {
    Inflater z(windowBits);
    if (!z.open) return Decoding::Damaged;
    z.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.stream.avail_in = static_cast<uInt>(body.size());
    const std::int64_t hint = gzipSizeHint(body);
    // One more byte than the page is thought to be: its end is then seen without another round.
    std::int64_t wanted = hint > 0 ? std::min(hint, maxBytes) + 1 : kPieceBytes;
    std::int64_t made = 0;
    page.clear();
    for (;;) {
        page.resize(static_cast<std::size_t>(wanted) + room);
        z.stream.next_out = reinterpret_cast<Bytef*>(page.data() + made);
        z.stream.avail_out = static_cast<uInt>(wanted - made);
        int result = Z_OK;
        while (z.stream.avail_out > 0) {
            result = inflate(&z.stream, Z_NO_FLUSH);
            if (result == Z_STREAM_END && z.stream.avail_in >= 2 && z.stream.next_in[0] == 0x1f &&
                z.stream.next_in[1] == 0x8b) {
                if (inflateReset(&z.stream) != Z_OK) return Decoding::Damaged;
                result = Z_OK;
                continue;  // the next gzip member
            }
            if (result != Z_OK) break;
        }
        made = wanted - static_cast<std::int64_t>(z.stream.avail_out);
        if (made > maxBytes) return Decoding::TooLarge;
        if (result == Z_STREAM_END) {
            page.resize(static_cast<std::size_t>(made));  // the room stays as capacity
            return Decoding::Done;
        }
        // Out of input before the end of the stream, or a stream that is not one; Z_OK: the
        // room made is full.
        if (result != Z_OK) return Decoding::Damaged;
        wanted = std::min(2 * wanted, maxBytes + 1);
    }
}

// The gzip page of one member whose size the trailer gives, into `page`; false when it is not
// that (zlib then reads it).
bool inflateWhole(const std::string& body, std::int64_t maxBytes, std::size_t room, std::string& page) {
    const std::int64_t hint = gzipSizeHint(body);
    if (hint <= 0 || hint > maxBytes) return false;
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater) return false;
    page.resize(static_cast<std::size_t>(hint) + room);
    std::size_t used = 0, made = 0;
    if (libdeflate_gzip_decompress_ex(inflater.get(), body.data(), body.size(), page.data(), static_cast<std::size_t>(hint),
                                      &used, &made) != LIBDEFLATE_SUCCESS ||
        used != body.size() || made != static_cast<std::size_t>(hint))
        return false;
    page.resize(made);  // the room stays as capacity
    return true;
}

}  // namespace

Decoding decodeBody(std::string_view encoding, const std::vector<QByteArray>& pieces, std::int64_t maxBytes,
                    std::size_t room, std::string& page) {
    const std::string name = lowered(encoding);
    if (name.empty() || name == "identity") return Decoding::NotEncoded;
    if (name != "gzip" && name != "x-gzip" && name != "deflate") return Decoding::Damaged;
    std::string body;
    std::size_t size = 0;
    for (const QByteArray& piece : pieces) size += static_cast<std::size_t>(piece.size());
    body.reserve(size);
    for (const QByteArray& piece : pieces) body.append(piece.constData(), static_cast<std::size_t>(piece.size()));
    if (name != "deflate" && inflateWhole(body, maxBytes, room, page)) return Decoding::Done;
    Decoding result = inflateAll(body, 15 + 32, maxBytes, room, page);
    // "deflate" is meant as a zlib stream; some servers send the raw deflate stream instead.
    if (result == Decoding::Damaged && name == "deflate") result = inflateAll(body, -15, maxBytes, room, page);
    if (result != Decoding::Done) page.clear();
    return result;
}

}  // namespace durv::platform::network
