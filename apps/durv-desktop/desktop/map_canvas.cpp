// The map view: drawing, navigation and selection.
#include "desktop/map_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace durv::desktop {

namespace {

constexpr double kPickTolerancePixels = 5;
constexpr double kDragThresholdPixels = 4;

const QColor kSelection(0x00, 0xe5, 0xff);

}  // namespace

MapCanvas::MapCanvas(MapSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    setObjectName("mapCanvas");
    setMouseTracking(true);
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));
    setMinimumSize(200, 150);
    connect(&session_, &MapSession::contentsChanged, this, &MapCanvas::reload);
    connect(&session_, &MapSession::selectionChanged, this, [this] { update(); });
    connect(&session_, &MapSession::visibilityChanged, this, [this] { update(); });
    reload();
}

void MapCanvas::reload() {
    // Only a map that showed nothing yet goes to its full extent; the user's view stays. (Asked
    // before the cached shapes move to the new list.)
    const bool first = !fullExtent();
    std::map<const void*, CachedLayer> next;
    for (const auto& e : session_.layers()) {
        auto fl = e.featureLayer();
        if (!fl) continue;
        if (auto it = shapes_.find(e.key()); it != shapes_.end()) {
            next.emplace(e.key(), std::move(it->second));
            continue;
        }
        LayerShapes shapes;  // a source that cannot be read draws nothing
        try {
            if (auto fc = fl->featureClass()) shapes = loadShapes(*fc);
        } catch (const HostError&) {
        }
        next.emplace(e.key(), CachedLayer{e.layer, std::move(shapes)});
    }
    shapes_ = std::move(next);
    styles_ = layerStyles(session_.layers());
    if (first)
        zoomToFullExtent();
    else
        update();
}

const LayerShapes* MapCanvas::shapes(const void* key) const {
    auto it = shapes_.find(key);
    return it == shapes_.end() ? nullptr : &it->second.shapes;
}

std::optional<QRectF> MapCanvas::fullExtent() const {
    std::optional<QRectF> r;
    for (const auto& [key, cached] : shapes_) {
        if (cached.shapes.features.empty()) continue;
        const QRectF& b = cached.shapes.bounds;
        r = r ? QRectF(QPointF(std::min(r->left(), b.left()), std::min(r->top(), b.top())),
                       QPointF(std::max(r->right(), b.right()), std::max(r->bottom(), b.bottom())))
              : b;
    }
    return r;
}

void MapCanvas::zoomToFullExtent() {
    auto r = fullExtent();
    if (!r) {
        center_ = {};
        unitsPerPixel_ = 1.0 / 100;
        update();
        return;
    }
    zoomToShapes(*r);
    navigated_ = false;
}

void MapCanvas::zoomToLayer(const void* key) {
    if (const auto* layer = shapes(key); layer && !layer->features.empty()) zoomToShapes(layer->bounds);
}

void MapCanvas::zoomToShapes(const QRectF& bounds) {
    // A margin of 5 %, and some room around a single point.
    const double mx = std::max(bounds.width() * 0.05, 1e-3), my = std::max(bounds.height() * 0.05, 1e-3);
    zoomTo(bounds.adjusted(-mx, -my, mx, my));
}

void MapCanvas::zoomTo(const QRectF& mapRect) {
    center_ = mapRect.center();
    const double w = std::max(1, width()), h = std::max(1, height());
    unitsPerPixel_ = std::max(mapRect.width() / w, mapRect.height() / h);
    if (unitsPerPixel_ <= 0) unitsPerPixel_ = 1.0 / 100;
    navigated_ = true;
    update();
}

QRectF MapCanvas::visibleExtent() const { return QRectF(toMap(QPointF(0, height())), toMap(QPointF(width(), 0))); }

QPointF MapCanvas::toMap(QPointF s) const {
    return {center_.x() + (s.x() - width() / 2.0) * unitsPerPixel_, center_.y() - (s.y() - height() / 2.0) * unitsPerPixel_};
}

QPointF MapCanvas::toScreen(QPointF m) const {
    return {width() / 2.0 + (m.x() - center_.x()) / unitsPerPixel_, height() / 2.0 - (m.y() - center_.y()) / unitsPerPixel_};
}

void MapCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Map units to pixels: y grows upwards on the map.
    QTransform toPixels;
    toPixels.translate(width() / 2.0, height() / 2.0);
    toPixels.scale(1 / unitsPerPixel_, -1 / unitsPerPixel_);
    toPixels.translate(-center_.x(), -center_.y());

    const auto layers = session_.layers();
    for (std::size_t i = layers.size(); i-- > 0;) {  // the first layer of the contents on top
        const auto& entry = layers[i];
        const auto* layer = shapes(entry.key());
        const auto style = styles_.find(entry.key());
        if (!layer || style == styles_.end() || !session_.isVisible(entry.key())) continue;
        std::vector<std::int64_t> selected;
        if (auto* sel = entry.selection()) selected = sel->ids();
        std::sort(selected.begin(), selected.end());
        const QColor color = style->second.color;
        for (const auto& f : layer->features) {
            const bool isSelected = std::binary_search(selected.begin(), selected.end(), f.oid);
            const QColor stroke = isSelected ? kSelection : color;
            if (!f.areas.isEmpty()) {
                QColor selectedFill = kSelection;
                selectedFill.setAlpha(110);
                painter.setPen(QPen(stroke, isSelected ? 2.5 : 1.2));
                painter.setBrush(isSelected ? selectedFill : style->second.areaFill());
                painter.drawPath(toPixels.map(f.areas));
            }
            if (!f.lines.isEmpty()) {
                painter.setPen(QPen(stroke, isSelected ? 3 : 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(toPixels.map(f.lines));
            }
            for (const auto& p : f.points) {
                painter.setPen(QPen(isSelected ? Qt::black : color.darker(150), 1));
                painter.setBrush(isSelected ? kSelection : color);
                const double r = isSelected ? 6 : 4.5;
                painter.drawEllipse(toPixels.map(p), r, r);
            }
        }
    }
    if (pressAt_ && dragButton_ == Qt::LeftButton) {
        QRectF band = QRectF(*pressAt_, dragAt_).normalized();
        if (band.width() > kDragThresholdPixels || band.height() > kDragThresholdPixels) {
            painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
            painter.setBrush(QColor(0, 120, 215, 40));
            painter.drawRect(band);
        }
    }
}

void MapCanvas::resizeEvent(QResizeEvent*) {
    // Until the user navigates, the map keeps showing everything.
    if (!navigated_) zoomToFullExtent();
}

template <class Test>
void MapCanvas::selectWhere(Test test, bool add) {
    for (const auto& entry : session_.selectableLayers()) {
        const auto* layer = shapes(entry.key());
        auto* sel = entry.selection();
        if (!layer || !sel) continue;
        std::vector<std::int64_t> ids = add ? sel->ids() : std::vector<std::int64_t>{};
        for (const auto& f : layer->features)
            if (test(f)) ids.push_back(f.oid);
        session_.select(entry, std::move(ids));
    }
}

void MapCanvas::selectAt(QPointF screen, bool add) {
    const QPointF p = toMap(screen);
    const double tol = kPickTolerancePixels * unitsPerPixel_;
    // A click picks the topmost feature only; areas under a point are not taken with it.
    bool taken = false;
    selectWhere(
        [&](const FeatureShape& f) {
            if (taken || !hits(f, p, tol)) return false;
            taken = true;
            return true;
        },
        add);
}

void MapCanvas::selectIn(const QRectF& screenRect, bool add) {
    const QRectF r = QRectF(toMap(screenRect.bottomLeft()), toMap(screenRect.topRight())).normalized();
    selectWhere([&](const FeatureShape& f) { return intersects(f, r); }, add);
}

void MapCanvas::mousePressEvent(QMouseEvent* e) {
    pressAt_ = e->position();
    dragAt_ = e->position();
    dragButton_ = e->button();
}

void MapCanvas::mouseMoveEvent(QMouseEvent* e) {
    emit pointerMoved(toMap(e->position()));
    if (!pressAt_) return;
    if (dragButton_ == Qt::MiddleButton || dragButton_ == Qt::RightButton) {
        const QPointF d = e->position() - dragAt_;
        center_ -= QPointF(d.x() * unitsPerPixel_, -d.y() * unitsPerPixel_);
        navigated_ = true;
    }
    dragAt_ = e->position();
    update();
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressAt_) return;
    const QPointF start = *pressAt_;
    pressAt_.reset();
    if (dragButton_ == Qt::LeftButton) {
        const bool add = e->modifiers() & Qt::ShiftModifier;
        const QRectF band = QRectF(start, e->position()).normalized();
        if (band.width() > kDragThresholdPixels || band.height() > kDragThresholdPixels)
            selectIn(band, add);
        else
            selectAt(e->position(), add);
    }
    dragButton_ = Qt::NoButton;
    update();
}

void MapCanvas::wheelEvent(QWheelEvent* e) {
    const QPointF anchor = toMap(e->position());
    const double factor = std::pow(0.8, e->angleDelta().y() / 120.0);
    unitsPerPixel_ *= factor;
    navigated_ = true;
    // Keep the map point under the cursor where it is.
    center_ = anchor + (center_ - anchor) * factor;
    update();
}

}  // namespace durv::desktop
