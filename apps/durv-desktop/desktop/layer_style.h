// How the map view draws each feature layer, and the symbol the table of contents shows
// for it: points, lines and areas take colours of their own kind (warm points, blue lines,
// pale areas), so that gages stand out on rivers and the selection's cyan on both.
#pragma once

#include <QColor>
#include <QIcon>

#include <map>
#include <vector>

#include "desktop/map_session.h"

namespace durv::desktop {

enum class SymbolKind { Points, Lines, Areas };

struct LayerStyle {
    SymbolKind kind = SymbolKind::Points;
    QColor color;  // the points' fill, the lines' and the areas' outline
    QColor areaFill() const;
};

// The styles of the map's feature layers by key. A layer keeps its symbol's colour (the map
// document saves it) whatever the order of the others; one without takes the next colour of
// its kind counted from the bottom layer up, so that a layer added on top leaves the other
// layers' colours as they were. A layer whose source cannot be read is drawn as points would be.
std::map<EntryKey, LayerStyle> layerStyles(const std::vector<ContentsEntry>& layers);

// A small picture of the layer's symbol for the table of contents.
QIcon symbolIcon(const LayerStyle& style);

}  // namespace durv::desktop
