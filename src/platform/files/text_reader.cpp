// Line splitting for the text reader.
#include "platform/files/text_reader.h"

#include <algorithm>
#include <cstring>

#include "gis/error.h"

namespace durv::platform::files {

std::size_t MemoryTextReader::next(char c, std::size_t& cached) {
    if (cached != std::string::npos && cached >= pos_) return cached;
    const void* hit = std::memchr(text_.data() + pos_, c, text_.size() - pos_);
    cached = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data()) : text_.size();
    return cached;
}

std::string_view MemoryTextReader::readLine() {
    if (atEndOfStream()) throw HostError(err::InputPastEndOfFile, "Input past end of file.");
    // memchr for both terminators: the search runs at memory speed on long lines.
    const std::size_t end = std::min(next('\n', nextLf_), next('\r', nextCr_));
    const std::string_view line(text_.data() + pos_, end - pos_);
    pos_ = end;
    if (end < text_.size()) {
        ++pos_;
        if (text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    }
    return line;
}

}  // namespace durv::platform::files
