// Twips to pixels and the dialog fonts.
#include "platform/qtwidgets/qt_geometry.h"

#include <QStringList>

namespace durv::ui {

int toPixels(int twips) {
    // Round half away from zero; geometry is never negative in practice but stays exact if it is.
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

QRect toPixels(const Rect& rect) {
    const int left = toPixels(rect.left);
    const int top = toPixels(rect.top);
    return {left, top, toPixels(rect.left + rect.width) - left, toPixels(rect.top + rect.height) - top};
}

QFont classicFont() {
    QFont font;
    // Liberation Sans has Arial's metrics, the closest to the original's MS Sans Serif that
    // the desktop is sure to have; the style hint finds another sans serif otherwise.
    font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

QFont controlFont(const Control& control) {
    QFont font = classicFont();
    if (control.kind() == ControlKind::Label) {
        const auto& label = static_cast<const Label&>(control);
        font.setBold(label.bold());
        font.setPointSize(label.pointSize());
    }
    return font;
}

}  // namespace durv::ui
