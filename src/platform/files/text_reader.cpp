// Line splitting for the text reader.
#include "platform/files/text_reader.h"

#include <cstring>

#include "gis/error.h"

namespace durv::platform {

std::string_view MemoryTextReader::readLine() {
    if (atEndOfStream()) throw HostError(err::InputPastEndOfFile, "Input past end of file.");
    const char* begin = text_.data() + pos_;
    const std::size_t rest = text_.size() - pos_;
    // memchr for both terminators: the search runs at memory speed on long lines.
    const void* lf = std::memchr(begin, '\n', rest);
    const void* cr = std::memchr(begin, '\r', lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : rest);
    const char* end = static_cast<const char*>(cr ? cr : lf);
    if (!end) {
        pos_ = text_.size();
        return {begin, rest};
    }
    std::string_view line(begin, static_cast<std::size_t>(end - begin));
    pos_ += line.size() + 1;
    if (*end == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    return line;
}

}  // namespace durv::platform
