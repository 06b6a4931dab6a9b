// The browser's decompression of an answer's body: gzip (also in several members), deflate as
// a zlib stream or a raw one, identity left alone; damaged, cut or unknown streams, and pages
// beyond the limit whatever the gzip trailer says.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "platform/network/content_decoding.h"

namespace durv::platform::network {
namespace {

// `text` compressed with zlib's windowBits (31: gzip, 15: zlib, -15: raw deflate).
std::string packed(const std::string& text, int windowBits) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The body as it arrived in pieces of `size` bytes.
std::vector<QByteArray> pieces(const std::string& body, std::size_t size = 1000) {
    std::vector<QByteArray> out;
    for (std::size_t at = 0; at < body.size(); at += size)
        out.emplace_back(body.data() + at, static_cast<qsizetype>(std::min(size, body.size() - at)));
    return out;
}


std::string pageOf(std::size_t lines) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) text += "USGS\t01646500\t2000-01-01\t" + std::to_string(i * 7919 % 100003) + "\tA\n";
    return text;
}

TEST(ContentDecoding, EachEncodingGivesThePageBack) {
    const std::string page = pageOf(200000);  // several MiB: more than one piece of output
    struct Case {
        const char* encoding;
        std::string body;
    };
    const Case cases[] = {
        {"gzip", packed(page, 31)},
        {" GZIP ", packed(page, 31)},
        {"x-gzip", packed(page, 31)},
        {"gzip", packed(page.substr(0, 1000), 31) + packed(page.substr(1000), 31)},  // two members
        {"deflate", packed(page, 15)},
        {"deflate", packed(page, -15)},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(decodeBody(c.encoding, pieces(c.body), std::int64_t{1} << 30, 66, out), Decoding::Done) << c.encoding;
        EXPECT_TRUE(out == page) << c.encoding;
        EXPECT_GE(out.capacity(), out.size() + 66) << c.encoding;
    }
    for (const char* plain : {"", "identity", " Identity"}) {
        std::string out = "x";
        EXPECT_EQ(decodeBody(plain, pieces(page), std::int64_t{1} << 30, 66, out), Decoding::NotEncoded) << plain;
    }
}

TEST(ContentDecoding, StreamsThatCannotBeReadAreDamagedAndLeaveTheBody) {
    const std::string gz = packed(pageOf(1000), 31);
    std::string zeroed = gz;
    std::fill(zeroed.begin() + 10, zeroed.begin() + static_cast<std::ptrdiff_t>(zeroed.size() / 2), '\0');
    const std::pair<const char*, std::string> cases[] = {
        {"gzip", gz.substr(0, gz.size() / 2)},  // cut off
        {"gzip", zeroed},
        {"gzip", "not compressed at all"},
        {"gzip", ""},
        {"br", gz},
    };
    for (const auto& [encoding, body] : cases) {
        std::string out;
        EXPECT_EQ(decodeBody(encoding, pieces(body), std::int64_t{1} << 30, 0, out), Decoding::Damaged)
            << encoding << " " << body.size();
        EXPECT_TRUE(out.empty());
    }
}

TEST(ContentDecoding, APageBeyondTheLimitIsTooLargeWhateverItsTrailerSays) {
    const std::string page = pageOf(100000);
    const auto limit = static_cast<std::int64_t>(page.size());
    std::string lying = packed(page, 31);
    lying.replace(lying.size() - 4, 4, std::string("\x10\x00\x00\x00", 4));  // says 16 bytes
    // (the end of the lying stream is damaged; the limit stops it before it gets there)
    const std::pair<std::string, Decoding> cases[] = {{packed(page, 31), Decoding::Done}, {lying, Decoding::Damaged}};
    for (const auto& [body, atTheLimit] : cases) {
        std::string out;
        EXPECT_EQ(decodeBody("gzip", pieces(body), limit - 1, 0, out), Decoding::TooLarge);
        EXPECT_EQ(decodeBody("gzip", pieces(body), limit, 0, out), atTheLimit);
        if (atTheLimit == Decoding::Done) {
            EXPECT_TRUE(out == page);
        }
    }
}

}  // namespace
}  // namespace durv::platform::network
