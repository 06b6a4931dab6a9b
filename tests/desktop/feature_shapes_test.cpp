// The map view's geometry: WKB read into shapes, and the click and rubber band hit tests.
#include "desktop/feature_shapes.h"

#include <gtest/gtest.h>
#include <ogr_geometry.h>

#include <memory>
#include <string>

namespace durv::desktop {
namespace {

// Checks how binary geometry becomes shapes, and how those shapes answer a click and a rubber
// band. Geometries are written as WKT, which GDAL turns into little-endian ISO WKB; the shape
// helper passes those bytes to shapeFromWkb under object ID 7. The two hit tests run through
// tables of cases and print the WKT of a failing row. The empty and broken inputs go to
// shapeFromWkb directly where WKT could not express them.
std::vector<unsigned char> wkbOf(const std::string& wkt) {
    OGRGeometry* g = nullptr;
    EXPECT_EQ(OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &g), OGRERR_NONE) << wkt;
    // GDAL allocated the geometry, so it is given back through GDAL's own destroy function, also
    // when a later step throws.
    std::unique_ptr<OGRGeometry, decltype(&OGRGeometryFactory::destroyGeometry)> owned(g, &OGRGeometryFactory::destroyGeometry);
    std::vector<unsigned char> wkb(static_cast<std::size_t>(g->WkbSize()));
    // The ISO variant marks a Z type by adding 1000 to its code, so MULTIPOINT Z is written as
    // 1004; the older OGC variant would set a high bit instead.
    g->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
    return wkb;
}

FeatureShape shape(const std::string& wkt) { return shapeFromWkb(7, wkbOf(wkt)); }

TEST(FeatureShapes, ReadsEveryKindOfGeometryWithItsBounds) {
    auto point = shape("POINT (-77.5 39.25)");
    ASSERT_EQ(point.points.size(), 1u);
    EXPECT_EQ(point.points[0], QPointF(-77.5, 39.25));
    EXPECT_EQ(point.oid, 7);
    EXPECT_EQ(point.bounds, QRectF(-77.5, 39.25, 0, 0));

    auto multi = shape("MULTIPOINT Z ((0 0 5), (4 2 5))");
    EXPECT_EQ(multi.points.size(), 2u);
    EXPECT_EQ(multi.bounds, QRectF(0, 0, 4, 2));

    auto line = shape("LINESTRING (0 0, 10 0, 10 5)");
    EXPECT_TRUE(line.areas.isEmpty());
    // Three elements are one move and two line segments; a segment closing the line would make a
    // fourth.
    EXPECT_EQ(line.lines.elementCount(), 3);
    EXPECT_EQ(line.bounds, QRectF(0, 0, 10, 5));

    auto mixed = shape("GEOMETRYCOLLECTION (POINT (20 20), POLYGON ((0 0, 4 0, 4 4, 0 0)))");
    EXPECT_EQ(mixed.points.size(), 1u);
    EXPECT_FALSE(mixed.areas.isEmpty());
    EXPECT_EQ(mixed.bounds, QRectF(0, 0, 20, 20));
}

TEST(FeatureShapes, EmptyOrBrokenGeometryGivesAnEmptyShape) {
    EXPECT_TRUE(shapeFromWkb(1, {}).empty());
    // Three bytes end inside the five-byte WKB header, one byte for the order and four for the
    // type.
    EXPECT_TRUE(shapeFromWkb(1, {0x01, 0x01, 0x00}).empty());
    EXPECT_TRUE(shape("POINT EMPTY").empty());
}

struct ClickCase {
    const char* wkt;
    QPointF at;
    double tolerance;
    bool hit;
};

TEST(FeatureShapes, ClickHitsPointsAndLinesWithinToleranceAndAreasInside) {
    const ClickCase cases[] = {
        {"POINT (10 10)", {10.3, 10.35}, 0.5, true},
        {"POINT (10 10)", {10.4, 10.4}, 0.5, false},       // 0.566 away
        {"LINESTRING (0 0, 10 0)", {5, 0.4}, 0.5, true},
        {"LINESTRING (0 0, 10 0)", {5, 0.6}, 0.5, false},
        {"LINESTRING (0 0, 10 0)", {10.4, 0}, 0.5, true},   // just past the end
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", {5, 5}, 0.1, true},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", {10.05, 5}, 0.1, true},  // on the outline
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", {12, 5}, 0.1, false},
        // A click in the hole of a polygon is outside it.
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (3 3, 7 3, 7 7, 3 7, 3 3))", {5, 5}, 0.1, false},
        {"MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))", {5.8, 5.3}, 0.01, true},
    };
    // Distances are straight lines: (10.3, 10.35) is about 0.461 from the point and hits at 0.5,
    // while (10.4, 10.4) misses though neither offset exceeds 0.5.
    for (const auto& c : cases) EXPECT_EQ(hits(shape(c.wkt), c.at, c.tolerance), c.hit) << c.wkt << " at " << c.at.x() << "," << c.at.y();
}

struct BandCase {
    const char* wkt;
    QRectF band;
    bool hit;
};

TEST(FeatureShapes, RubberBandTakesWhatItCoversOrCrosses) {
    const BandCase cases[] = {
        {"POINT (1 1)", {0, 0, 2, 2}, true},
        {"POINT (3 1)", {0, 0, 2, 2}, false},
        // A line crossing the band with no vertex inside it.
        {"LINESTRING (-5 1, 5 1)", {0, 0, 2, 2}, true},
        // A bent line whose bounds cover the band but which passes beside it.
        {"LINESTRING (-1 -1, -1 3, 3 3)", {0, 0, 2, 2}, false},
        {"LINESTRING (0.5 0.5, 1 1)", {0, 0, 2, 2}, true},
        {"POLYGON ((-10 -10, 10 -10, 10 10, -10 10, -10 -10))", {0, 0, 2, 2}, true},  // band inside the area
        {"POLYGON ((5 5, 6 5, 6 6, 5 5))", {0, 0, 2, 2}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(intersects(shape(c.wkt), c.band), c.hit) << c.wkt;
}

}  // namespace
}  // namespace durv::desktop
