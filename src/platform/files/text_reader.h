// A text reader over text held in memory: lines end at CR LF, LF or a lone CR; every other
// byte (NUL and non-ASCII included) is part of its line.
#pragma once

#include <string>
#include <string_view>

#include "gis/filesystem.h"

namespace durv::platform::files {

class MemoryTextReader final : public ITextReader {
public:
    explicit MemoryTextReader(std::string text) : text_(std::move(text)) {}

    bool atEndOfStream() const override { return pos_ >= text_.size(); }
    std::string_view readLine() override;
    std::optional<Remaining> remaining() const override;

private:
    // The position of the next c at or after pos_, text_.size() when there is none. The last
    // answer is kept while it lies ahead, so every byte is searched at most once per
    // terminator, whatever mix of line ends the text has.
    std::size_t next(char c, std::size_t& cached);

    std::string text_;
    std::size_t pos_ = 0;
    std::size_t nextLf_ = std::string::npos;  // npos: not searched yet
    std::size_t nextCr_ = std::string::npos;
};

}  // namespace durv::platform::files
