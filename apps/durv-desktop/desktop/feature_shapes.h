// Features as the map view draws and picks them: each feature's geometry (from its WKB) as
// a painter path in map coordinates, with hit tests for a click and a rubber band.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <vector>

#include "gis/host.h"

class OGRCoordinateTransformation;

namespace durv::desktop {

struct FeatureShape {
    std::int64_t oid = -1;
    std::vector<QPointF> points;  // point and multipoint parts
    QPainterPath lines;           // line parts, open subpaths
    QPainterPath areas;           // polygon parts, odd-even filled
    QRectF bounds;
    bool empty() const { return points.empty() && lines.isEmpty() && areas.isEmpty(); }
};

struct LayerShapes {
    std::vector<FeatureShape> features;
    QRectF bounds;  // null when the layer has no geometry
};

// The shape of one feature, in the map's system when a transformation is given; an empty
// shape for empty or unreadable WKB (or coordinates the transformation refuses).
FeatureShape shapeFromWkb(std::int64_t oid, const std::vector<unsigned char>& wkb,
                          OGRCoordinateTransformation* toMap = nullptr);
// Every feature of the class, in cursor order; features without geometry are left out.
LayerShapes loadShapes(IFeatureClass& featureClass, OGRCoordinateTransformation* toMap = nullptr);

// A click at p with a tolerance of tol map units: near a point or line, or inside an area.
bool hits(const FeatureShape& shape, QPointF p, double tol);
// A rubber band: a point inside, a line or area crossing or inside the rectangle.
bool intersects(const FeatureShape& shape, const QRectF& rect);

}  // namespace durv::desktop
