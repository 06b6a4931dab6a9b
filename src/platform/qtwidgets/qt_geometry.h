// How the Qt Widgets backend turns a control's design into pixels and fonts: twips at
// 15 to the pixel (96 dpi), the classic 8-point sans serif dialog font, bold and point size
// as a label asks for them.
#pragma once

#include <QFont>
#include <QRect>

#include "toolkit/control.h"

namespace durv::ui {

// Twips to pixels, rounded to the nearest pixel.
int toPixels(int twips);
// Each edge is converted on its own, so controls that meet in twips meet in pixels and
// never overlap by rounding.
QRect toPixels(const Rect& rect);

// The dialog font of the original toolkit: an 8-point sans serif of Arial's metrics.
QFont classicFont();
// The font a control draws its text in.
QFont controlFont(const Control& control);

}  // namespace durv::ui
