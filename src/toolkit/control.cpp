// The text box's change event, out of line.
#include "toolkit/control.h"

namespace durv::ui {

void TextBox::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    changed();
    if (onChange) onChange();
}

void TextBox::userType(std::string text) {
    if (enabled()) setText(std::move(text));
}

}  // namespace durv::ui
