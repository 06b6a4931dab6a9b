// Geometry for the map view, read with OGR from the features' WKB.
#include "desktop/feature_shapes.h"

#include <QLineF>

#include <ogr_geometry.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace durv::desktop {

namespace {

// OGR geometries go back through the factory that made them, so GeometryPtr frees them on every
// return path.
struct GeometryDeleter {
    void operator()(OGRGeometry* g) const { OGRGeometryFactory::destroyGeometry(g); }
};
using GeometryPtr = std::unique_ptr<OGRGeometry, GeometryDeleter>;

// Each call starts a new subpath with moveTo, so several parts can share one painter path without
// being joined. A curve with no points adds nothing, which keeps isEmpty() true for callers that
// test it.
void addRing(QPainterPath& path, const OGRSimpleCurve& curve, bool close) {
    const int n = curve.getNumPoints();
    if (n == 0) return;
    path.moveTo(curve.getX(0), curve.getY(0));
    for (int i = 1; i < n; ++i) path.lineTo(curve.getX(i), curve.getY(i));
    if (close) path.closeSubpath();
}

void addGeometry(FeatureShape& shape, const OGRGeometry& g) {
    // Flattening drops the Z and M flags, so a 3D polygon takes the same case as a 2D one.
    switch (wkbFlatten(g.getGeometryType())) {
    case wkbPoint: {
        const auto& p = *g.toPoint();
        if (!p.IsEmpty()) shape.points.emplace_back(p.getX(), p.getY());
        break;
    }
    case wkbLineString:
        addRing(shape.lines, *g.toLineString(), false);
        break;
    case wkbPolygon: {
        const auto& poly = *g.toPolygon();
        // Outer and inner rings go into the same path; the fill rule set in shapeFromWkb turns the
        // inner ones into holes.
        for (const auto* ring : poly) addRing(shape.areas, *ring, true);
        break;
    }
    case wkbMultiPoint:
    case wkbMultiLineString:
    case wkbMultiPolygon:
    case wkbGeometryCollection:
        for (const auto* part : *g.toGeometryCollection()) addGeometry(shape, *part);
        break;
    default:  // curves and surfaces: drawn through their linear approximation
        if (GeometryPtr linear{g.getLinearGeometry()}) addGeometry(shape, *linear);
        break;
    }
}

// A bounding box that also holds degenerate extents (a single point).
class Extent {
public:
    // The first point sets both corners, so the initial zeros never count: (3,4) and then (1,9)
    // gives x 1 to 3 and y 4 to 9. QRectF::united would not do here, since it ignores a rectangle
    // of zero width and height.
    void add(double x, double y) {
        if (!set_) {
            x0_ = x1_ = x, y0_ = y1_ = y, set_ = true;
            return;
        }
        x0_ = std::min(x0_, x), x1_ = std::max(x1_, x), y0_ = std::min(y0_, y), y1_ = std::max(y1_, y);
    }
    void add(const QRectF& r) {
        add(r.left(), r.top());
        add(r.right(), r.bottom());
    }
    QRectF rect() const { return set_ ? QRectF(QPointF(x0_, y0_), QPointF(x1_, y1_)) : QRectF(); }

private:
    bool set_ = false;
    double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
};

// The stroke is 2 * tol wide because it is centred on the path: a tolerance of 5 reaches 5 units
// to either side.
bool nearPath(const QPainterPath& path, QPointF p, double tol) {
    if (path.isEmpty()) return false;
    QPainterPathStroker stroker;
    stroker.setWidth(2 * tol);
    return stroker.createStroke(path).contains(p);
}

}  // namespace

// Every early return hands back a shape that has its oid but no geometry, which empty() reports.
FeatureShape shapeFromWkb(std::int64_t oid, const std::vector<unsigned char>& wkb, OGRCoordinateTransformation* toMap) {
    FeatureShape shape;
    shape.oid = oid;
    if (wkb.empty()) return shape;
    OGRGeometry* raw = nullptr;
    if (OGRGeometryFactory::createFromWkb(wkb.data(), nullptr, &raw, wkb.size()) != OGRERR_NONE) return shape;
    GeometryPtr geometry{raw};
    // Transforming in place before the paths are built puts points, paths and bounds all in map
    // coordinates.
    if (toMap && geometry->transform(toMap) != OGRERR_NONE) return shape;
    addGeometry(shape, *geometry);
    shape.areas.setFillRule(Qt::OddEvenFill);
    Extent extent;
    for (const auto& q : shape.points) extent.add(q.x(), q.y());
    // An empty path has a null bounding rectangle at the origin, which would stretch the extent to
    // (0,0).
    if (!shape.lines.isEmpty()) extent.add(shape.lines.boundingRect());
    if (!shape.areas.isEmpty()) extent.add(shape.areas.boundingRect());
    shape.bounds = extent.rect();
    return shape;
}

LayerShapes loadShapes(IFeatureClass& featureClass, OGRCoordinateTransformation* toMap) {
    LayerShapes layer;
    Extent extent;
    auto cursor = featureClass.search();
    while (auto row = cursor->nextRow()) {
        auto shape = shapeFromWkb(row->oid(), row->shapeWkb(), toMap);
        // Skipped before its bounds are added, since a null rectangle would pull the layer's
        // extent to the origin.
        if (shape.empty()) continue;
        extent.add(shape.bounds);
        layer.features.push_back(std::move(shape));
    }
    layer.bounds = extent.rect();
    return layer;
}

bool hits(const FeatureShape& shape, QPointF p, double tol) {
    for (const auto& q : shape.points)
        if (std::hypot(q.x() - p.x(), q.y() - p.y()) <= tol) return true;
    // The outline test also accepts a click just outside the area, or just within a hole, up to
    // tol from the edge.
    if (!shape.areas.isEmpty() && (shape.areas.contains(p) || nearPath(shape.areas, p, tol))) return true;
    return nearPath(shape.lines, p, tol);
}

bool intersects(const FeatureShape& shape, const QRectF& rect) {
    for (const auto& q : shape.points)
        if (rect.contains(q)) return true;
    if (!shape.areas.isEmpty() && shape.areas.intersects(rect)) return true;
    // QPainterPath::intersects would treat an open line as filled: test its segments.
    const QLineF edges[] = {{rect.topLeft(), rect.topRight()}, {rect.topRight(), rect.bottomRight()},
                            {rect.bottomRight(), rect.bottomLeft()}, {rect.bottomLeft(), rect.topLeft()}};
    QPointF previous;
    for (int i = 0; i < shape.lines.elementCount(); ++i) {
        // Paths from addRing hold only moveTo and lineTo elements, so each element is a real
        // vertex.
        const auto e = shape.lines.elementAt(i);
        const QPointF p(e.x, e.y);
        if (rect.contains(p)) return true;
        // A moveTo starts another part, so no segment joins it to the previous vertex. The edge
        // tests catch a segment with both ends outside: (-5,5) to (15,5) crosses the left edge of
        // a 0 to 10 square at (0,5).
        if (!e.isMoveTo())
            for (const auto& edge : edges)
                if (QLineF(previous, p).intersects(edge, nullptr) == QLineF::BoundedIntersection) return true;
        previous = p;
    }
    return false;
}

}  // namespace durv::desktop
