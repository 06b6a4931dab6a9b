// A text reader over text held in memory: lines end at CR LF, LF or a lone CR; every other
// byte (NUL and non-ASCII included) is part of its line.
#pragma once

#include <string>
#include <string_view>

#include "gis/filesystem.h"

namespace durv::platform {

class MemoryTextReader final : public ITextReader {
public:
    explicit MemoryTextReader(std::string text) : text_(std::move(text)) {}

    bool atEndOfStream() const override { return pos_ >= text_.size(); }
    std::string_view readLine() override;

private:
    std::string text_;
    std::size_t pos_ = 0;
};

}  // namespace durv::platform
