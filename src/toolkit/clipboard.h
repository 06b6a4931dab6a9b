// The in-process clipboard through which the download window hands the page text to the
// page capture. The desktop's own clipboard is never touched.
#pragma once

#include <string>

namespace durv::ui {

class Clipboard {
public:
    void clear() { text_.clear(); }
    void setText(std::string text) { text_ = std::move(text); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

Clipboard& clipboard();

}  // namespace durv::ui
