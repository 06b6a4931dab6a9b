// How the Qt Widgets backend turns a control's design into pixels and fonts: twips at
// 15 to the pixel (96 dpi), the classic 8-point sans serif dialog font, bold and point size
// as a label asks for them.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>

#include "toolkit/control.h"

namespace durv::platform::qtwidgets {

// Twips to pixels, rounded to the nearest pixel.
int toPixels(int twips);
// Each edge is converted on its own, so controls that meet in twips meet in pixels and
// never overlap by rounding.
QRect toPixels(const ui::Rect& rect);

// The dialog font of the original toolkit: an 8-point sans serif, narrowed to about the
// widths of the original's bitmap font, for which the designs' texts were measured.
QFont classicFont();
// The font a control draws its text in.
QFont controlFont(const ui::Control& control);

// The room a command button leaves between its edges and its caption, on each side.
inline constexpr int kButtonTextMargin = 3;
// A button's caption broken into lines at blanks so that each fits the button's width, as
// the original toolkit's buttons break theirs; a single word wider than that stays whole.
QString wrappedCaption(const QString& caption, const QFontMetrics& metrics, int buttonWidth);
// A label's caption as a word-wrapped label of that size can show it: whole when it fits, else
// the longest beginning that fits with an ellipsis at its end.
QString fittedLabelText(const QString& caption, const QFontMetrics& metrics, QSize size);

}  // namespace durv::platform::qtwidgets
