// The map view: draws the visible feature layers of the map (areas, lines, points; the
// first layer of the contents on top), highlights their selection sets, and selects
// features with a click or a rubber band (Shift adds to the selection). The wheel zooms
// about the cursor, the middle or right button pans.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <map>
#include <optional>

#include "desktop/feature_shapes.h"
#include "desktop/layer_style.h"
#include "desktop/map_session.h"

namespace durv::desktop {

class MapCanvas : public QWidget {
    Q_OBJECT
public:
    explicit MapCanvas(MapSession& session, QWidget* parent = nullptr);

    // Shows all layers.
    void zoomToFullExtent();
    // Shows the drawn features of one layer; a layer without any (its source missing, say)
    // leaves the view as it is.
    void zoomToLayer(const void* key);
    void zoomTo(const QRectF& mapRect);
    QRectF visibleExtent() const;
    QPointF toMap(QPointF screen) const;
    QPointF toScreen(QPointF map) const;

    // Selects as a click at a screen position, or a rubber band over a screen rectangle.
    void selectAt(QPointF screen, bool add);
    void selectIn(const QRectF& screenRect, bool add);

    QSize sizeHint() const override { return {640, 480}; }

signals:
    // The pointer's map position, for the status bar.
    void pointerMoved(QPointF mapPosition);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    void reload();
    const LayerShapes* shapes(const void* key) const;
    std::optional<QRectF> fullExtent() const;
    void zoomToShapes(const QRectF& bounds);
    template <class Test>
    void selectWhere(Test test, bool add);

    MapSession& session_;
    // The drawn layers' shapes, read once per layer; the entry keeps its layer alive so that
    // no other layer can come to the same address while its shapes are cached.
    struct CachedLayer {
        std::shared_ptr<ILayer> layer;
        LayerShapes shapes;
    };
    std::map<const void*, CachedLayer> shapes_;
    std::map<const void*, LayerStyle> styles_;
    QPointF center_;
    double unitsPerPixel_ = 1.0 / 100;
    bool navigated_ = false;
    std::optional<QPointF> pressAt_;
    QPointF dragAt_;
    Qt::MouseButton dragButton_ = Qt::NoButton;
};

}  // namespace durv::desktop
