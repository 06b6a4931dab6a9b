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

std::optional<ITextReader::Remaining> MemoryTextReader::remaining() const {
    // A line for every terminator (CR LF counts once), and one for text after the last.
    const std::string_view rest = std::string_view(text_).substr(std::min(pos_, text_.size()));
    auto lines = static_cast<std::int64_t>(std::count(rest.begin(), rest.end(), '\n'));
    for (std::size_t cr = rest.find('\r'); cr != std::string_view::npos; cr = rest.find('\r', cr + 1))
        if (cr + 1 == rest.size() || rest[cr + 1] != '\n') ++lines;  // a lone CR
    if (!rest.empty() && rest.back() != '\n' && rest.back() != '\r') ++lines;
    return Remaining{lines, rest.size()};
}

}  // namespace durv::platform::files
