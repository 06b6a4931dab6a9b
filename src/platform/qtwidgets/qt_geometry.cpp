// Twips to pixels and the dialog fonts.
#include "platform/qtwidgets/qt_geometry.h"

#include <algorithm>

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

QString fittedLabelText(const QString& caption, const QFontMetrics& metrics, QSize size) {
    // At least one line, whatever the label's height.
    const int room = std::max(size.height(), metrics.height());
    const auto fits = [&](const QString& text) {
        return metrics.boundingRect(QRect(0, 0, std::max(1, size.width()), 1 << 20), Qt::TextWordWrap, text).height() <=
               room;
    };
    if (caption.isEmpty() || fits(caption)) return caption;
    const QString ellipsis(QChar(0x2026));
    qsizetype shortest = 0, longest = caption.size() - 1;
    while (shortest < longest) {
        const qsizetype middle = (shortest + longest + 1) / 2;
        if (fits(caption.left(middle).trimmed() + ellipsis))
            shortest = middle;
        else
            longest = middle - 1;
    }
    return caption.left(shortest).trimmed() + ellipsis;
}

}  // namespace durv::platform::qtwidgets
