// The map view: drawing, reprojection, navigation, tools and selection.
#include "desktop/map_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>

namespace durv::desktop {

namespace {

// Draws the map's layers and turns mouse input into navigation, selection and identification.
// Shapes are cached per layer in the map's coordinate system, so painting and hit tests need no
// reprojection; a centre and a number of map units per pixel define the view, and toMap and
// toScreen convert with them. New zooms and finished pans pass through viewChanged, which keeps
// the history and emits the signals. Input handlers run inside byUser, which separates the user's
// changes of view from the program's. A change of the session's contents leads to reload, other
// session changes to a repaint.
constexpr double kPickTolerancePixels = 5;
// Movement up to this many pixels still counts as a click; paintEvent and release use the same
// limit, so a band is drawn just when it will act.
constexpr double kDragThresholdPixels = 4;
constexpr double kZoomStep = 2;
constexpr double kMetresPerDegree = 111320;  // along a meridian, and along the equator
constexpr std::size_t kHistoryLength = 50;

const QColor kSelection(0x00, 0xe5, 0xff);

// Grows r to take in b, or starts it with b. QRectF::united would leave out a rectangle with
// neither width nor height, which the bounds of a single point can be. Joining the points (3, 4)
// and (7, 1) gives 3 to 7 in x and 1 to 4 in y.
void unite(std::optional<QRectF>& r, const QRectF& b) {
    r = r ? QRectF(QPointF(std::min(r->left(), b.left()), std::min(r->top(), b.top())),
                   QPointF(std::max(r->right(), b.right()), std::max(r->bottom(), b.bottom())))
          : b;
}

// 1, 2 or 5 times a power of ten, at most `limit`.
double roundLength(double limit) {
    // The logarithm below needs a positive number.
    if (limit <= 0) return 0;
    // For a limit of 730 the power is 100 and 5 times it fits, giving 500. For 180 both 500 and
    // 200 are too long, which leaves 100.
    const double power = std::pow(10.0, std::floor(std::log10(limit)));
    for (double step : {5.0, 2.0, 1.0})
        if (step * power <= limit) return step * power;
    return power;
}

}  // namespace

MapCanvas::MapCanvas(MapSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    setObjectName("mapCanvas");
    // Without tracking, Qt sends move events only while a button is down, and the pointer's
    // position would stand still in between.
    setMouseTracking(true);
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));
    setMinimumSize(200, 150);
    // Only a change of contents needs the shapes again. Selection, visibility and labels are
    // looked up while painting, so a repaint is enough for them.
    connect(&session_, &MapSession::contentsChanged, this, &MapCanvas::reload);
    connect(&session_, &MapSession::selectionChanged, this, [this] { update(); });
    connect(&session_, &MapSession::visibilityChanged, this, [this] { update(); });
    connect(&session_, &MapSession::labelsChanged, this, [this] { update(); });
    reload();
}

// Brings the cached shapes in line with the session's layers in two passes: the first settles the
// map's system, the second moves shapes that are still valid and loads the rest. Layers no longer
// in the session fall out, because they are not carried into the new list.
void MapCanvas::reload() {
    // Only a map that showed nothing yet goes to its full extent; the user's view stays. (Asked
    // before the cached shapes move to the new list.)
    const bool first = !fullExtent();
    const QString systemBefore = systemName();
    // The map's system: its first feature layer's that has one, when the map is opened; it
    // stays while a layer of that system is in the map, so that adding a layer on top in
    // another system does not turn the view.
    SystemPtr system;
    // Remembers each layer's own system from the first pass, so that the second does not have to
    // ask the source again.
    std::map<EntryKey, SystemPtr> systems;
    bool keep = false;
    for (const auto& e : session_.layers()) {
        if (!e.featureLayer()) continue;
        auto cached = shapes_.find(e.key());
        auto s = cached != shapes_.end() ? cached->second.system : layerSystem(e);
        systems[e.key()] = s;
        if (!system && s) system = s;
        // Only a layer that was cached before can hold the system. With layers in systems A and B
        // on a map in A, adding one in C on top leaves A; removing the A layer then gives the map
        // C.
        if (cached != shapes_.end() && mapSystem_ && sameSystem(s.get(), mapSystem_.get())) keep = true;
    }
    if (keep) system = mapSystem_;
    const bool systemChangedNow = !sameSystem(system.get(), mapSystem_.get());
    mapSystem_ = system;

    std::map<EntryKey, CachedLayer> next;
    for (const auto& e : session_.layers()) {
        auto fl = e.featureLayer();
        if (!fl) continue;
        // Cached coordinates are in the map's system, so they are worthless once that changes, and
        // every layer is then loaded again from its source.
        if (auto it = shapes_.find(e.key()); it != shapes_.end() && !systemChangedNow) {
            next.emplace(e.key(), std::move(it->second));
            continue;
        }
        LayerShapes shapes;  // a source that cannot be read draws nothing
        const SystemPtr& own = systems[e.key()];
        // A failure leaves the shapes empty, and the layer is cached all the same. It is not read
        // again at each reload, only when the map's system changes or the layer has left the map
        // and returns.
        try {
            auto toMap = transformBetween(own.get(), mapSystem_.get());
            if (auto fc = fl->featureClass()) shapes = loadShapes(*fc, toMap.get());
        } catch (const HostError&) {
        }
        next.emplace(e.key(), CachedLayer{std::move(shapes), own});
    }
    shapes_ = std::move(next);
    labels_.clear();  // read again: the layers' rows may have changed
    styles_ = layerStyles(session_.layers());
    // Compares the names, not the systems, because listeners show the name.
    if (systemName() != systemBefore) emit systemChanged(systemName());
    // After a change of system the old centre and scale are in other units, so the view cannot be
    // kept.
    if (first || systemChangedNow)
        zoomToFullExtent();
    else
        update();
}

QString MapCanvas::systemName() const { return desktop::systemName(mapSystem_.get()); }

// Returns nullptr for an entry without cached shapes, such as a table. The pointer is into shapes_
// and is good until the next reload.
const LayerShapes* MapCanvas::shapes(const EntryKey& key) const {
    auto it = shapes_.find(key);
    return it == shapes_.end() ? nullptr : &it->second.shapes;
}

QRectF MapCanvas::layerBounds(const EntryKey& key) const {
    const auto* layer = shapes(key);
    return layer ? layer->bounds : QRectF();
}

// Layers without features are left out, since their bounds say nothing about a place. Hidden
// layers count.
std::optional<QRectF> MapCanvas::fullExtent() const {
    std::optional<QRectF> r;
    for (const auto& [key, cached] : shapes_)
        if (!cached.shapes.features.empty()) unite(r, cached.shapes.bounds);
    return r;
}

void MapCanvas::zoomToFullExtent() {
    // From here on a resize fits all the shapes again, not the extent saved with the document.
    documentExtent_.reset();
    auto r = fullExtent();
    if (!r) {
        // Nothing to fit: the view goes to the origin at 0.01 units per pixel. This way bypasses
        // viewChanged, so it leaves no step in the history and emits no signal.
        center_ = {};
        unitsPerPixel_ = 1.0 / 100;
        update();
        return;
    }
    zoomToShapes(*r);
    // Has to follow the zoom, because zoomTo sets the flag. Cleared, it lets resizeEvent fit the
    // map again.
    navigated_ = false;
}

// Shows the rectangle without the margin that zoomToShapes adds and remembers it, so that resizes
// fit it again until the user navigates. The flag is cleared after zoomTo, which sets it.
void MapCanvas::showMapExtent(const QRectF& mapRect) {
    zoomTo(mapRect);
    documentExtent_ = mapRect;
    navigated_ = false;
}

void MapCanvas::zoomToLayer(const EntryKey& key) {
    if (const auto* layer = shapes(key); layer && !layer->features.empty()) zoomToShapes(layer->bounds);
}

// Returns false and leaves the view alone when no cached feature is selected.
bool MapCanvas::zoomToSelection() {
    std::optional<QRectF> r;
    for (const auto& e : session_.layers()) {
        const auto* layer = shapes(e.key());
        auto* sel = e.selection();
        if (!layer || !sel || sel->count() == 0) continue;
        auto ids = sel->ids();
        // Sorted for the binary search, which is made for every feature of the layer.
        std::sort(ids.begin(), ids.end());
        for (const auto& f : layer->features)
            if (std::binary_search(ids.begin(), ids.end(), f.oid)) unite(r, f.bounds);
    }
    if (!r) return false;
    zoomToShapes(*r);
    return true;
}

void MapCanvas::zoomToShapes(const QRectF& bounds) {
    // A margin of 5 %, and some room around a single point.
    const double span = std::max(bounds.width(), bounds.height());
    // The least margin, for bounds that are flat in one direction. Bounds of 1000 by 0 get 50 at
    // the sides and 1 above and below; a single point gets 100 units in a projected system, and
    // 0.001 in a geographic one or without a system.
    const double room = span > 0 ? span * 1e-3 : (mapSystem_ && !mapSystem_->IsGeographic() ? 100 : 1e-3);
    const double mx = std::max(bounds.width() * 0.05, room), my = std::max(bounds.height() * 0.05, room);
    zoomTo(bounds.adjusted(-mx, -my, mx, my));
}

void MapCanvas::zoomTo(const QRectF& mapRect) {
    center_ = mapRect.center();
    // A widget not yet laid out may have no size, which would divide by zero.
    const double w = std::max(1, width()), h = std::max(1, height());
    // The larger ratio makes the whole rectangle fit: 1000 by 200 units in 500 by 400 pixels needs
    // 2 and 0.5 units per pixel, so 2 is taken and there is room to spare in height.
    unitsPerPixel_ = std::max(mapRect.width() / w, mapRect.height() / h);
    if (unitsPerPixel_ <= 0) unitsPerPixel_ = 1.0 / 100;
    navigated_ = true;
    viewChanged();
}

// A factor above 1 zooms out. The centre stays, so a caller that wants another one sets it first.
void MapCanvas::zoomBy(double factor) {
    unitsPerPixel_ *= factor;
    navigated_ = true;
    viewChanged();
}

// Records the view just set and announces it. Centre and scale must both be final by then, or one
// action would leave two steps in the history.
void MapCanvas::viewChanged() {
    const View view{center_, unitsPerPixel_};
    auto& h = history_;
    // A view equal to the current one is not recorded, so a repeated zoom to the same place does
    // not fill the history.
    if (h.views.empty() || h.views[h.at] != view) {
        // With A, B, C recorded and B current, a new view D leaves A, B, D, and D is current.
        if (!h.views.empty()) h.views.resize(h.at + 1);  // a new view drops the ones after it
        h.views.push_back(view);
        // At most one view is over the limit, as one is added at a time. The index is set
        // afterwards, since erasing the oldest shifts the others down.
        if (h.views.size() > kHistoryLength) h.views.erase(h.views.begin());
        h.at = h.views.size() - 1;
    }
    update();
    emit extentChanged();
    if (byUser_) emit viewChangedByUser();
}

// Puts the former value back instead of false, so a nested call does not end the outer one's
// effect.
void MapCanvas::byUser(const std::function<void()>& change) {
    const bool was = byUser_;
    byUser_ = true;
    change();
    byUser_ = was;
}

// Moves the index back without altering the list, so nextExtent can return. The view counts as
// navigated, which keeps a later resize from replacing it.
void MapCanvas::previousExtent() {
    if (!hasPreviousExtent()) return;
    const View& v = history_.views[--history_.at];
    center_ = v.center;
    unitsPerPixel_ = v.unitsPerPixel;
    navigated_ = true;
    update();
    emit extentChanged();
    if (byUser_) emit viewChangedByUser();
}

void MapCanvas::nextExtent() {
    if (!hasNextExtent()) return;
    const View& v = history_.views[++history_.at];
    center_ = v.center;
    unitsPerPixel_ = v.unitsPerPixel;
    navigated_ = true;
    update();
    emit extentChanged();
    if (byUser_) emit viewChangedByUser();
}

void MapCanvas::setTool(MapTool tool) {
    tool_ = tool;
    switch (tool) {
        case MapTool::Select: unsetCursor(); break;
        case MapTool::ZoomIn:
        case MapTool::ZoomOut: setCursor(Qt::CrossCursor); break;
        case MapTool::Pan: setCursor(Qt::OpenHandCursor); break;
        case MapTool::Identify: setCursor(Qt::WhatsThisCursor); break;
    }
}

// The lower left pixel corner is the least x and y on the map, so top() holds the smaller y and
// the height comes out positive.
QRectF MapCanvas::visibleExtent() const { return QRectF(toMap(QPointF(0, height())), toMap(QPointF(width(), 0))); }

// With a width of 400, a centre x of 1000 and 2 units per pixel, pixel 300 is 100 right of the
// middle and lies at 1200. The y term is subtracted because pixels count downwards; toScreen is
// the inverse.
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
    // QTransform applies the last call first: points are moved so that the centre is at zero, then
    // scaled with y turned over, then shifted to the middle of the widget.
    toPixels.translate(width() / 2.0, height() / 2.0);
    toPixels.scale(1 / unitsPerPixel_, -1 / unitsPerPixel_);
    toPixels.translate(-center_.x(), -center_.y());

    const auto layers = session_.layers();
    for (std::size_t i = layers.size(); i-- > 0;) {  // the first layer of the contents on top
        const auto& entry = layers[i];
        const auto* layer = shapes(entry.key());
        const auto style = styles_.find(entry.key());
        if (!layer || style == styles_.end() || !session_.isVisible(entry.key())) continue;
        // A sorted copy per layer, so each feature costs a binary search instead of a walk through
        // the selection.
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
                // The path is mapped, not the painter, so pen widths stay in pixels at every
                // scale.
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
    // Drawn after all the layers, so that no shape covers a label or the scale bar.
    drawLabels(painter, toPixels);
    drawScaleBar(painter);
    if (pressAt_ && dragButton_ == Qt::LeftButton && tool_ != MapTool::Pan && tool_ != MapTool::Identify) {
        QRectF band = QRectF(*pressAt_, dragAt_).normalized();
        if (band.width() > kDragThresholdPixels || band.height() > kDragThresholdPixels) {
            painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
            painter.setBrush(QColor(0, 120, 215, 40));
            painter.drawRect(band);
        }
    }
}

void MapCanvas::drawLabels(QPainter& painter, const QTransform& toPixels) {
    QFont font = painter.font();
    font.setPointSizeF(8);
    painter.setFont(font);
    for (const auto& entry : session_.layers()) {
        const std::string field = session_.labelField(entry.key());
        const auto* layer = shapes(entry.key());
        if (field.empty() || !layer || !session_.isVisible(entry.key())) continue;
        auto fl = entry.featureLayer();
        if (!fl) continue;
        try {
            // A new entry has an empty field name, which differs from the one asked for, so it is
            // filled at once.
            auto& [cachedField, texts] = labels_[entry.key()];
            if (cachedField != field) {
                // The texts are read once per layer and field.
                texts.clear();
                // Set before the reading, so a missing field or a source that fails is not tried
                // again at each repaint. A reload or another label field brings the next attempt.
                cachedField = field;
                auto fc = fl->featureClass();
                const int index = fc->fields().findField(field);
                if (index < 0) continue;
                auto cursor = fc->search();
                while (auto row = cursor->nextRow()) texts[row->oid()] = QString::fromStdString(valueText(row->value(index)));
            }
            for (const auto& f : layer->features) {
                auto text = texts.find(f.oid);
                if (text == texts.end() || text->second.isEmpty()) continue;
                // A point's label stands beside its symbol, 7 pixels right and 4 down; other
                // shapes are labelled from the centre of their bounds.
                const QPointF at = f.points.empty() ? toPixels.map(f.bounds.center()) : toPixels.map(f.points.front()) + QPointF(7, 4);
                // Labels that would start outside the widget are left out before the costly text
                // outline is built.
                if (!rect().contains(at.toPoint())) continue;
                painter.setPen(QPen(Qt::white, 3));
                QPainterPath halo;
                halo.addText(at, font, text->second);
                painter.strokePath(halo, QPen(QColor(255, 255, 255, 200), 3));
                painter.setPen(Qt::black);
                painter.drawText(at, text->second);
            }
        } catch (const HostError&) {
        }
    }
}

// Returns the bar's length in metres and its width in pixels.
std::pair<double, double> MapCanvas::scaleBar() const {
    // Ground metres per pixel: degrees measured at the view's latitude in a geographic system.
    double metresPerPixel = unitsPerPixel_;
    // Without a system the units are taken as degrees. At latitude 60 and 0.01 degrees per pixel
    // this gives about 557 metres per pixel; the clamp at 89 degrees keeps the cosine clear of
    // zero at the poles.
    if (!mapSystem_ || mapSystem_->IsGeographic())
        metresPerPixel *= kMetresPerDegree * std::cos(std::clamp(center_.y(), -89.0, 89.0) * M_PI / 180);
    else
        metresPerPixel *= mapSystem_->GetLinearUnits();
    // The bar takes at most 150 pixels or a quarter of the width. At 557 metres per pixel, 150
    // pixels are some 83 km, so the bar is 50 km long and about 90 pixels wide.
    const double length = roundLength(metresPerPixel * std::min(150, width() / 4));
    return {length, metresPerPixel > 0 ? length / metresPerPixel : 0};
}

QString MapCanvas::scaleBarText() const {
    const double length = scaleBar().first;
    if (length >= 1000) return QString("%1 km").arg(length / 1000);
    return QString("%1 m").arg(length);
}

void MapCanvas::drawScaleBar(QPainter& painter) {
    if (shapes_.empty() || !fullExtent()) return;
    const auto [length, pixels] = scaleBar();
    // A bar this short could not be read.
    if (pixels < 2) return;
    const QPointF origin(12, height() - 14);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.drawLine(origin, origin + QPointF(pixels, 0));
    painter.drawLine(origin, origin + QPointF(0, -5));
    painter.drawLine(origin + QPointF(pixels, 0), origin + QPointF(pixels, -5));
    painter.drawText(origin + QPointF(pixels + 6, 4), scaleBarText());
}

void MapCanvas::resizeEvent(QResizeEvent*) {
    // Until the user navigates, the map keeps showing everything.
    if (navigated_) return;
    // Both ways leave navigated_ false, so the next resize fits the map again.
    if (documentExtent_)
        showMapExtent(*documentExtent_);
    else
        zoomToFullExtent();
}

// Runs the test over the cached shapes of each selectable layer and hands the session the ids that
// pass. Without add the list starts empty, so a layer with no hit loses its selection.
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
    // A distance on the screen turned into map units, so that picking feels the same at every
    // scale: at 2 units per pixel it is 10 units.
    const double tol = kPickTolerancePixels * unitsPerPixel_;
    // A click picks the topmost feature only; areas under a point are not taken with it.
    bool taken = false;
    selectWhere(
        [&](const FeatureShape& f) {
            // The flag is captured by reference and lasts over all the layers, so after the first
            // hit the test fails for every later feature.
            if (taken || !hits(f, p, tol)) return false;
            taken = true;
            return true;
        },
        add);
}

// The corners are converted like those of visibleExtent. Features that merely touch or cross the
// band are tested by intersects, not by their bounds alone here.
void MapCanvas::selectIn(const QRectF& screenRect, bool add) {
    const QRectF r = QRectF(toMap(screenRect.bottomLeft()), toMap(screenRect.topRight())).normalized();
    selectWhere([&](const FeatureShape& f) { return intersects(f, r); }, add);
}

// Unlike selectAt it does not stop at the first hit: overlapping features of all visible layers
// are returned, in the order of the contents, and the selection is untouched.
std::vector<IdentifiedFeature> MapCanvas::identifyAt(QPointF screen) const {
    const QPointF p = toMap(screen);
    const double tol = kPickTolerancePixels * unitsPerPixel_;
    std::vector<IdentifiedFeature> found;
    for (const auto& entry : session_.layers()) {
        const auto* layer = shapes(entry.key());
        if (!layer || !session_.isVisible(entry.key())) continue;
        for (const auto& f : layer->features)
            if (hits(f, p, tol)) found.push_back({entry, f.oid});
    }
    return found;
}

void MapCanvas::mousePressEvent(QMouseEvent* e) {
    pressAt_ = e->position();
    dragAt_ = e->position();
    dragButton_ = e->button();
    if (tool_ == MapTool::Pan && e->button() == Qt::LeftButton) setCursor(Qt::ClosedHandCursor);
}

void MapCanvas::mouseMoveEvent(QMouseEvent* e) {
    // Sent before the test for a pressed button, so the position also follows a pointer that is
    // only passing over.
    emit pointerMoved(toMap(e->position()));
    if (!pressAt_) return;
    if (dragButton_ == Qt::MiddleButton || dragButton_ == Qt::RightButton ||
        (dragButton_ == Qt::LeftButton && tool_ == MapTool::Pan)) {
        const QPointF d = e->position() - dragAt_;
        // The map moves with the pointer, so the centre goes the other way: 10 pixels to the right
        // at 2 units per pixel take it 20 units left. The history is not told until release, so a
        // whole pan is one step.
        center_ -= QPointF(d.x() * unitsPerPixel_, -d.y() * unitsPerPixel_);
        navigated_ = true;
    }
    // Serves the next pan step as its starting point and the band as its moving corner.
    dragAt_ = e->position();
    update();
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressAt_) return;
    byUser([&] { release(e); });
}

void MapCanvas::release(QMouseEvent* e) {
    const QPointF start = *pressAt_;
    // The start was copied first. Clearing it ends the drag, so later moves no longer pan and
    // paintEvent stops drawing the band.
    pressAt_.reset();
    const QRectF band = QRectF(start, e->position()).normalized();
    const bool dragged = band.width() > kDragThresholdPixels || band.height() > kDragThresholdPixels;
    if (dragButton_ == Qt::LeftButton) {
        switch (tool_) {
            case MapTool::Select: {
                const bool add = e->modifiers() & Qt::ShiftModifier;
                if (dragged)
                    selectIn(band, add);
                else
                    selectAt(e->position(), add);
                break;
            }
            case MapTool::ZoomIn:
                if (dragged) {
                    zoomTo(QRectF(toMap(band.bottomLeft()), toMap(band.topRight())).normalized());
                } else {
                    // The centre is set before zoomBy records the view, so recentring and zooming
                    // make one step of the history.
                    center_ = toMap(e->position());
                    zoomBy(1 / kZoomStep);
                }
                break;
            case MapTool::ZoomOut:
                // A drag gives only the new centre here; the size of the band has no effect on the
                // scale.
                center_ = toMap(dragged ? band.center() : e->position());
                zoomBy(kZoomStep);
                break;
            case MapTool::Pan:
                setCursor(Qt::OpenHandCursor);
                viewChanged();
                break;
            case MapTool::Identify:
                emit identified(identifyAt(e->position()));
                break;
        }
    } else if (dragged) {
        viewChanged();  // the end of a pan with the middle or right button
    }
    dragButton_ = Qt::NoButton;
    update();
}

void MapCanvas::wheelEvent(QWheelEvent* e) {
    byUser([&] { wheel(e); });
}

void MapCanvas::wheel(QWheelEvent* e) {
    // Taken before the scale changes, because toMap depends on it. With the anchor at 100, the
    // centre at 200 and a factor of 0.8, the centre goes to 180: 80 units at the new scale are as
    // many pixels as 100 were before.
    const QPointF anchor = toMap(e->position());
    // A usual wheel notch is 120: one forward gives 0.8 and zooms in, one back gives 1.25 and
    // undoes it. Finer devices send parts of a notch and get proportionate steps.
    const double factor = std::pow(0.8, e->angleDelta().y() / 120.0);
    unitsPerPixel_ *= factor;
    navigated_ = true;
    // Keep the map point under the cursor where it is.
    center_ = anchor + (center_ - anchor) * factor;
    viewChanged();
}

}  // namespace durv::desktop
