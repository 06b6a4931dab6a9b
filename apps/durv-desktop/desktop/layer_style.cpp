// Layer colours and the contents' symbols.
#include "desktop/layer_style.h"

#include <QPainter>
#include <QPixmap>

#include <array>
#include <set>

namespace durv::desktop {

namespace {

const std::array<QColor, 4> kPointColors = {QColor(0xd6, 0x27, 0x28), QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd),
                                            QColor(0x8c, 0x56, 0x4b)};
const std::array<QColor, 4> kLineColors = {QColor(0x1f, 0x77, 0xb4), QColor(0x17, 0xbe, 0xcf), QColor(0x39, 0x3b, 0x79),
                                           QColor(0x6b, 0xae, 0xd6)};
const std::array<QColor, 4> kAreaColors = {QColor(0x2c, 0xa0, 0x2c), QColor(0xbc, 0xbd, 0x22), QColor(0xa0, 0x7a, 0x4a),
                                           QColor(0x7f, 0x7f, 0x7f)};

// A source that fails to give its class or shape type counts as points, as does any shape other
// than a polyline or polygon.
SymbolKind kindOf(IFeatureLayer& layer) {
    try {
        switch (layer.featureClass()->shapeType()) {
        case esriGeometryPolyline: return SymbolKind::Lines;
        case esriGeometryPolygon: return SymbolKind::Areas;
        default: return SymbolKind::Points;
        }
    } catch (const HostError&) {
        return SymbolKind::Points;
    }
}

const std::array<QColor, 4>& paletteOf(SymbolKind kind) {
    switch (kind) {
    case SymbolKind::Lines: return kLineColors;
    case SymbolKind::Areas: return kAreaColors;
    default: return kPointColors;
    }
}

}  // namespace

// The alpha of 70 out of 255 lets what lies beneath show through at about 73 percent.
QColor LayerStyle::areaFill() const {
    QColor fill = color.lighter(170);
    fill.setAlpha(70);
    return fill;
}

// Two passes: the first collects the colours that layers already have, so that the second can
// avoid them when it gives colours to the rest.
std::map<EntryKey, LayerStyle> layerStyles(const std::vector<ContentsEntry>& layers) {
    // The colours the layers keep first: theirs whatever the order.
    std::map<EntryKey, LayerStyle> styles;
    // Colours are kept apart by kind, so a line's colour never bars the same one for an area.
    std::map<SymbolKind, std::set<QRgb>> kept;
    for (const auto& entry : layers) {
        auto fl = entry.featureLayer();
        auto* display = entry.layer ? platform::gdal::layerDisplay(*entry.layer) : nullptr;
        if (!fl || !display || display->symbolColor().empty()) continue;
        const QColor color(QString::fromStdString(display->symbolColor()));
        if (!color.isValid()) continue;
        const SymbolKind kind = kindOf(*fl);
        styles[entry.key()] = {kind, color};
        kept[kind].insert(color.rgb());
    }
    // A layer without one takes its kind's colour counted from the bottom layer up (as maps
    // saved without colours have always been drawn), or the next one that no layer keeps,
    // and keeps it from then on.
    std::map<SymbolKind, std::size_t> counted;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        auto fl = it->featureLayer();
        if (!fl) continue;
        const SymbolKind kind = kindOf(*fl);
        // Layers with a colour of their own are counted too, so the starting colour depends on a
        // layer's place among its kind and not on which others have colours.
        const std::size_t at = counted[kind]++;
        if (styles.count(it->key())) continue;
        const auto& palette = paletteOf(kind);
        QColor color = palette[at % palette.size()];
        // The second layer of a kind starts at colour 1 and, while colours are taken, tries 2, 3
        // and 0. If all four are taken, the last step comes back to 1, and the colour is shared.
        for (std::size_t i = 0; i < palette.size() && kept[kind].count(color.rgb()); ++i)
            color = palette[(at + i + 1) % palette.size()];
        styles[it->key()] = {kind, color};
        kept[kind].insert(color.rgb());
        // Once stored in the layer, the colour is found by the first pass of the next call, so it
        // holds when layers are moved or added.
        if (auto* display = it->layer ? platform::gdal::layerDisplay(*it->layer) : nullptr)
            display->setSymbolColor(color.name().toStdString());
    }
    return styles;
}

QIcon symbolIcon(const LayerStyle& style) {
    QPixmap picture(16, 16);
    // A new pixmap's content is undefined, so it is cleared before the symbol is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (style.kind) {
    case SymbolKind::Points:
        painter.setPen(QPen(style.color.darker(150), 1));
        painter.setBrush(style.color);
        painter.drawEllipse(QPointF(8, 8), 4.5, 4.5);
        break;
    case SymbolKind::Lines:
        painter.setPen(QPen(style.color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(1, 12), QPointF(6, 5), QPointF(10, 10), QPointF(15, 3)}));
        break;
    case SymbolKind::Areas:
        painter.setPen(QPen(style.color, 1.2));
        painter.setBrush(style.color.lighter(170));
        painter.drawRect(QRectF(2, 3, 12, 10));
        break;
    }
    return QIcon(picture);
}

}  // namespace durv::desktop
