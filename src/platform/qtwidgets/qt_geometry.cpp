// Twips to pixels and the dialog fonts.
#include "platform/qtwidgets/qt_geometry.h"

#include <QStringList>

namespace durv::platform::qtwidgets {

int toPixels(int twips) {
    // Round half away from zero; geometry is never negative in practice but stays exact if it is.
    return twips >= 0 ? (twips + ui::kTwipsPerPixel / 2) / ui::kTwipsPerPixel : -((-twips + ui::kTwipsPerPixel / 2) / ui::kTwipsPerPixel);
}

QRect toPixels(const ui::Rect& rect) {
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
    // Arial's letters are about a tenth wider than MS Sans Serif's; without this, texts that
    // filled their labels in the original would break or be cut off here.
    font.setStretch(90);
    return font;
}

QFont controlFont(const ui::Control& control) {
    QFont font = classicFont();
    if (control.kind() == ui::ControlKind::Label) {
        const auto& label = static_cast<const ui::Label&>(control);
        font.setBold(label.bold());
        font.setPointSize(label.pointSize());
    }
    return font;
}

QString wrappedCaption(const QString& caption, const QFontMetrics& metrics, int buttonWidth) {
    const int room = buttonWidth - 2 * kButtonTextMargin;
    if (metrics.horizontalAdvance(caption) <= room) return caption;
    QString wrapped;
    QString line;
    for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (line.isEmpty() || metrics.horizontalAdvance(longer) <= room) {
            line = longer;
            continue;
        }
        wrapped += line + QLatin1Char('\n');
        line = word;
    }
    return wrapped + line;
}

}  // namespace durv::platform::qtwidgets
