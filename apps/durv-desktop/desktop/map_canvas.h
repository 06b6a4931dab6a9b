// The map view: draws the visible feature layers of the map (areas, lines, points; the
// first layer of the contents on top), each reprojected into the map's system (its first
// layer's when opened, kept while a layer of that system is there), highlights their selection sets, labels the features of layers that have a label
// field, and draws a scale bar. The left button acts as the current tool: select (a click or
// a rubber band, Shift adds, in the layer chosen in the contents or the gage layers), zoom in
// (a click or a box), zoom out, pan, or identify. The wheel zooms about the cursor, the middle
// or right button pans. Every change of the view goes into a history for previous and next.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/feature_shapes.h"
#include "desktop/layer_style.h"
#include "desktop/layer_systems.h"
#include "desktop/map_session.h"

namespace durv::desktop {

enum class MapTool { Select, ZoomIn, ZoomOut, Pan, Identify };

// A feature found by the identify tool: its layer and object identifier.
struct IdentifiedFeature {
    ContentsEntry layer;
    std::int64_t oid;
};

class MapCanvas : public QWidget {
    Q_OBJECT
public:
    explicit MapCanvas(MapSession& session, QWidget* parent = nullptr);

    // Shows all layers.
    void zoomToFullExtent();
    // Shows the extent a map document kept; until the user navigates, the view keeps fitting
    // it as the window's size changes (as it keeps showing all layers otherwise).
    void showMapExtent(const QRectF& mapRect);
    // Shows the drawn features of one layer; a layer without any (its source missing, say)
    // leaves the view as it is.
    void zoomToLayer(const EntryKey& key);
    // Shows the selected features of every layer; false (the view unchanged) when none is.
    bool zoomToSelection();
    void zoomTo(const QRectF& mapRect);
    // Zooms by a factor about the centre (below 1: in).
    void zoomBy(double factor);
    QRectF visibleExtent() const;
    // The map's coordinate system (its first layer's that has one); nullptr when unknown.
    SystemPtr mapSystem() const { return mapSystem_; }
    QPointF toMap(QPointF screen) const;
    QPointF toScreen(QPointF map) const;

    // The views before and after the current one.
    bool hasPreviousExtent() const { return history_.at < history_.views.size() && history_.at > 0; }
    bool hasNextExtent() const { return history_.at + 1 < history_.views.size(); }
    void previousExtent();
    void nextExtent();

    // Runs a change of the view that the user asked for (a menu's or the contents' command).
    void byUser(const std::function<void()>& change);

    void setTool(MapTool tool);
    MapTool tool() const { return tool_; }

    // Selects as a click at a screen position, or a rubber band over a screen rectangle.
    void selectAt(QPointF screen, bool add);
    void selectIn(const QRectF& screenRect, bool add);
    // The features under a screen position in every visible layer, topmost first.
    std::vector<IdentifiedFeature> identifyAt(QPointF screen) const;

    // The map's coordinate system as the status bar names it; empty when unknown.
    QString systemName() const;
    // The bounds of a layer's shapes in the map's system (null when it has none).
    QRectF layerBounds(const EntryKey& key) const;
    // The scale bar's length in ground units and its text ("10 km").
    QString scaleBarText() const;

    QSize sizeHint() const override { return {640, 480}; }

signals:
    // The pointer's map position, for the status bar.
    void pointerMoved(QPointF mapPosition);
    void identified(const std::vector<durv::desktop::IdentifiedFeature>& features);
    void extentChanged();
    // The user changed the view (the mouse, the wheel, a menu's command run through byUser):
    // a change of the map document. The view fitted to an opened map, to the window's size,
    // or by a caller's own zoom is not.
    void viewChangedByUser();
    void systemChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    struct View {
        QPointF center;
        double unitsPerPixel;
        bool operator==(const View&) const = default;
    };

    void reload();
    // The mouse button's release and the wheel, at the user's hand.
    void release(QMouseEvent* e);
    void wheel(QWheelEvent* e);
    const LayerShapes* shapes(const EntryKey& key) const;
    std::optional<QRectF> fullExtent() const;
    void zoomToShapes(const QRectF& bounds);
    template <class Test>
    void selectWhere(Test test, bool add);
    // The view changed by the user or a command: it goes into the history.
    void viewChanged();
    void drawLabels(QPainter& painter, const QTransform& toPixels);
    void drawScaleBar(QPainter& painter);
    // The scale bar's length in metres (or map units) and its width in pixels.
    std::pair<double, double> scaleBar() const;

    MapSession& session_;
    // The drawn layers' shapes, read once per layer and map system.
    struct CachedLayer {
        LayerShapes shapes;
        SystemPtr system;
    };
    std::map<EntryKey, CachedLayer> shapes_;
    std::map<EntryKey, LayerStyle> styles_;
    // The label texts of each labelled layer by object identifier, with the field they are of.
    std::map<EntryKey, std::pair<std::string, std::map<std::int64_t, QString>>> labels_;
    SystemPtr mapSystem_;
    QPointF center_;
    double unitsPerPixel_ = 1.0 / 100;
    bool navigated_ = false;
    bool byUser_ = false;  // the view changes now at the user's hand
    std::optional<QRectF> documentExtent_;  // what to fit until the user navigates; none: all layers
    struct {
        std::vector<View> views;
        std::size_t at = 0;
    } history_;
    MapTool tool_ = MapTool::Select;
    std::optional<QPointF> pressAt_;
    QPointF dragAt_;
    Qt::MouseButton dragButton_ = Qt::NoButton;
};

}  // namespace durv::desktop
