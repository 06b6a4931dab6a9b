// The open map as the desktop's windows share it.
#include "desktop/map_session.h"

#include <algorithm>

#include "platform/gdal/map_model.h"

namespace durv::desktop {

// Gives the windows one shared view of the open map, and signals when its contents, selections,
// visibility or labels change. Layers and tables are not cached: each query walks from the
// application to its document and focus map and builds fresh entries, whose shared pointers keep
// the objects alive while a caller uses them. An EntryKey is what callers hold between calls, and
// entry() turns it back into an entry if the map still has it. The only state here is the
// application and the chosen key, and the setters change the map's object first and emit
// afterwards, so listeners read the new state.
std::string ContentsEntry::name() const { return layer ? layer->name() : table ? table->name() : std::string(); }

// An entry with a layer answers from the layer alone: a layer that is no dataset gives the empty
// path and never falls through to the table.
std::string ContentsEntry::sourcePath() const {
    if (layer) {
        if (auto* ds = layer->asDataset()) return ds->workspacePathName();
        return {};
    }
    // The map knows a table's source without opening it, so a missing one still has a path.
    if (table) return table->asDataset().workspacePathName();
    return {};
}

std::shared_ptr<IFeatureLayer> ContentsEntry::featureLayer() const {
    // The kind is checked before the cast, so layers of other kinds give nullptr, as do standalone
    // tables.
    if (!layer || layer->kind() != LayerKind::Feature) return nullptr;
    return std::dynamic_pointer_cast<IFeatureLayer>(layer);
}

std::shared_ptr<ITable> ContentsEntry::rows() const {
    if (auto fl = featureLayer()) return fl->featureClass();
    if (table) return table->table();
    return nullptr;
}

// The pointer is borrowed: keep the entry or its map alive while using it. It is nullptr for
// layers that are not feature layers.
ISelectionSet* ContentsEntry::selection() const {
    if (auto fl = featureLayer()) return &fl->selectionSet();
    if (table) return &table->selectionSet();
    return nullptr;
}

MapSession::MapSession(QObject* parent) : QObject(parent) {}

void MapSession::setApplication(std::shared_ptr<IApplication> app) {
    app_ = std::move(app);
    // The old choice belongs to the previous map, so it is dropped before the signal; a listener
    // that asks for the chosen layer then finds none.
    chosen_ = {};
    emit contentsChanged();
}

std::shared_ptr<IDocument> MapSession::document() const { return app_ ? app_->document() : nullptr; }

std::shared_ptr<IMap> MapSession::map() const {
    auto doc = document();
    // Either step may be missing, and the result is then nullptr; layers() and standaloneTables()
    // turn that into an empty list.
    return doc ? doc->focusMap() : nullptr;
}

std::vector<ContentsEntry> MapSession::layers() const {
    std::vector<ContentsEntry> out;
    if (auto m = map())
        for (int i = 0; i < m->layerCount(); ++i) out.push_back({m->layer(i), nullptr});
    return out;
}

std::vector<ContentsEntry> MapSession::standaloneTables() const {
    std::vector<ContentsEntry> out;
    if (auto m = map())
        for (int i = 0; i < m->standaloneTableCount(); ++i) out.push_back({nullptr, m->standaloneTable(i)});
    return out;
}

std::vector<SourceGroup> MapSession::sourceGroups() const {
    std::vector<SourceGroup> groups;
    // Finds the group with the entry's path or appends one. With layers A (x.gpkg) and B (y.shp)
    // and table T (x.gpkg), the groups become x.gpkg with A and T, then y.shp with B. Entries with
    // an empty path share one group.
    auto place = [&](const ContentsEntry& e) {
        auto path = e.sourcePath();
        auto it = std::find_if(groups.begin(), groups.end(), [&](const SourceGroup& g) { return g.path == path; });
        if (it == groups.end()) it = groups.insert(groups.end(), SourceGroup{path, {}});
        it->entries.push_back(e);
    };
    for (const auto& e : layers()) place(e);
    for (const auto& e : standaloneTables()) place(e);
    return groups;
}

std::optional<ContentsEntry> MapSession::entry(const EntryKey& key) const {
    for (const auto& e : layers())
        if (e.key() == key) return e;
    for (const auto& e : standaloneTables())
        if (e.key() == key) return e;
    return std::nullopt;
}

void MapSession::select(const ContentsEntry& entry, std::vector<std::int64_t> ids) {
    auto* sel = entry.selection();
    if (!sel) return;
    // Sorting and removing duplicates lets two selections be compared as sets: ids 7, 3, 7 become
    // 3, 7 and equal a current selection of 7, 3.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    auto current = sel->ids();
    std::sort(current.begin(), current.end());
    // An unchanged selection emits nothing, so a window that writes back what it was just told
    // starts no further round of signals.
    if (current == ids) return;
    if (ids.empty())
        sel->clear();
    else
        sel->select(std::move(ids));
    emit selectionChanged(entry.key());
}

void MapSession::selectWhere(const ContentsEntry& entry, const std::string& where) {
    // The cast also gives nullptr for a standalone table, whose layer pointer is empty, so tables
    // are refused here too.
    auto* layer = dynamic_cast<platform::gdal::FeatureLayer*>(entry.layer.get());
    if (!layer) throw HostError(err::InvalidArgument, entry.name() + " is no feature layer to select in.");
    layer->selectWhere(where);
    // Sent even when the filter finds the same features as before, unlike select(); a filter that
    // throws leaves without a signal.
    emit selectionChanged(entry.key());
}

void MapSession::clearSelections() {
    for (const auto& group : {layers(), standaloneTables()})
        for (const auto& e : group)
            if (auto* sel = e.selection(); sel && sel->count() > 0) {
                // Entries with nothing selected are skipped, so listeners hear only of those that
                // really changed, one signal each.
                sel->clear();
                emit selectionChanged(e.key());
            }
}

namespace {

bool isPointLayer(const ContentsEntry& e) {
    try {
        auto fl = e.featureLayer();
        // Only single points count; a multipoint layer has another shape type and is left out.
        return fl && fl->featureClass()->shapeType() == esriGeometryPoint;
    } catch (const HostError&) {
        return false;  // a source that went missing has no features to select
    }
}

}  // namespace

std::vector<ContentsEntry> MapSession::selectableLayers() const {
    std::vector<ContentsEntry> out;
    const auto all = layers();
    if (chosen_)
        for (const auto& e : all)
            if (e.key() == chosen_ && e.featureLayer()) {
                // A chosen feature layer that is hidden gives an empty list, not the point layers.
                // The fallback below is for no choice, a key the map no longer holds, or a chosen
                // entry that is no feature layer.
                if (isVisible(e.key())) out.push_back(e);
                return out;
            }
    // Visibility is tested first, so the feature class of a hidden layer is not asked for.
    for (const auto& e : all)
        if (isVisible(e.key()) && isPointLayer(e)) out.push_back(e);
    return out;
}

std::string MapSession::selectionSummary() const {
    std::string text;
    // Only layers are counted; rows selected in standalone tables do not appear in the text.
    for (const auto& e : layers())
        if (auto* sel = e.selection(); sel && sel->count() > 0) {
            if (!text.empty()) text += ", ";
            text += e.name() + " " + std::to_string(sel->count());
        }
    return text;
}

platform::gdal::LayerDisplay* MapSession::display(const EntryKey& layerKey) const {
    const auto e = entry(layerKey);
    // A key of a standalone table gives nullptr as well. The pointer is meant for immediate use:
    // the methods here look it up again on each call and do not store it.
    return e && e->layer ? platform::gdal::layerDisplay(*e->layer) : nullptr;
}

bool MapSession::isVisible(const EntryKey& layerKey) const {
    const auto* d = display(layerKey);
    // A layer without display settings counts as visible, so selectableLayers() does not drop it.
    return !d || d->visible();
}

void MapSession::setVisible(const EntryKey& layerKey, bool visible) {
    auto* d = display(layerKey);
    // Setting the state a layer already has emits nothing, which spares the views a needless
    // redraw.
    if (!d || d->visible() == visible) return;
    d->setVisible(visible);
    emit visibilityChanged();
}

std::string MapSession::labelField(const EntryKey& layerKey) const {
    const auto* d = display(layerKey);
    return d ? d->labelField() : std::string();
}

void MapSession::setLabelField(const EntryKey& layerKey, const std::string& field) {
    auto* d = display(layerKey);
    if (!d || d->labelField() == field) return;
    d->setLabelField(field);
    emit labelsChanged(layerKey);
}

// For code that changes the map directly, such as the add functions of map_documents, which emit
// nothing themselves.
void MapSession::notifyContentsChanged() { emit contentsChanged(); }

}  // namespace durv::desktop
