// The in-process clipboard through which the download window hands the page text to the
// page capture. The desktop's own clipboard is never touched. A text may be shared with the
// one who put it there, so that a large page is not held twice.
#pragma once

#include <memory>
#include <string>

namespace durv::ui {

class Clipboard {
public:
    void clear() { text_.reset(); }
    void setText(std::string text) { text_ = std::make_shared<const std::string>(std::move(text)); }
    void setText(std::shared_ptr<const std::string> text) { text_ = std::move(text); }
    const std::string& text() const {
        static const std::string empty;
        return text_ ? *text_ : empty;
    }

private:
    std::shared_ptr<const std::string> text_;
};

Clipboard& clipboard();

}  // namespace durv::ui
