// The coordinate systems of the map's layers, read with GDAL from their sources, and the
// transformation of a layer's coordinates into the map's system (PROJ, through OGR). The
// map's system is its first layer's that has one.
#pragma once

#include <QString>

#include <memory>

#include "desktop/map_session.h"

class OGRSpatialReference;
class OGRCoordinateTransformation;

namespace durv::desktop {

struct SystemDeleter {
    void operator()(OGRSpatialReference* srs) const;
};
struct TransformDeleter {
    void operator()(OGRCoordinateTransformation* ct) const;
};
using SystemPtr = std::shared_ptr<OGRSpatialReference>;
using TransformPtr = std::unique_ptr<OGRCoordinateTransformation, TransformDeleter>;

// The system of a feature layer's source; nullptr when it has none or cannot be read.
SystemPtr layerSystem(const ContentsEntry& entry);
// From the layer's system into the map's; nullptr when none is needed (the same system, or
// either is unknown) or PROJ cannot transform between them.
TransformPtr transformBetween(const OGRSpatialReference* layer, const OGRSpatialReference* map);
// "WGS 84 (EPSG:4326)"; empty for none.
QString systemName(const OGRSpatialReference* srs);
// Whether the system's units are degrees (the scale bar then measures on the ground).
bool isGeographic(const OGRSpatialReference* srs);
// The same system, compared by OGR.
bool sameSystem(const OGRSpatialReference* a, const OGRSpatialReference* b);

}  // namespace durv::desktop
