// The desktop's view of the open map: the host application, the entries of the table of
// contents, and the notifications the windows follow (contents changed, a selection
// changed, a layer shown or hidden). Every window changes selections through here, so
// that the map view and the attribute tables stay in step.
#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/entry_key.h"
#include "gis/host.h"
#include "platform/gdal/map_model.h"

namespace durv::desktop {

// One layer or standalone table as the table of contents lists it.
struct ContentsEntry {
    std::shared_ptr<ILayer> layer;               // set for layers
    std::shared_ptr<IStandaloneTable> table;     // set for standalone tables
    std::string name() const;
    // The data source's path (the workspace), empty when the layer has none.
    std::string sourcePath() const;
    // The rows behind the entry (a feature class or a table); nullptr when there are none.
    std::shared_ptr<ITable> rows() const;
    ISelectionSet* selection() const;
    EntryKey key() const { return layer ? EntryKey(layer) : EntryKey(table); }
    std::shared_ptr<IFeatureLayer> featureLayer() const;
};

// A group of entries that share a data source, for the "Source" view.
struct SourceGroup {
    std::string path;  // empty: entries without a data source
    std::vector<ContentsEntry> entries;
};

class MapSession : public QObject {
    Q_OBJECT
public:
    explicit MapSession(QObject* parent = nullptr);

    // Replaces the application (a new or opened map document).
    void setApplication(std::shared_ptr<IApplication> app);
    const std::shared_ptr<IApplication>& application() const { return app_; }
    std::shared_ptr<IDocument> document() const;
    std::shared_ptr<IMap> map() const;

    // Top-level layers, in drawing order of the "Display" view (first: drawn on top).
    std::vector<ContentsEntry> layers() const;
    std::vector<ContentsEntry> standaloneTables() const;
    // Layers first, then standalone tables, grouped by data source in order of appearance.
    std::vector<SourceGroup> sourceGroups() const;
    // The entry whose key() is given, if the map still holds it.
    std::optional<ContentsEntry> entry(const EntryKey& key) const;

    // Replaces the entry's selection and tells every window.
    void select(const ContentsEntry& entry, std::vector<std::int64_t> ids);
    // Selects a feature layer's features that match an attribute filter (the filter language of
    // `durv run --select`). Throws HostError when the filter is refused.
    void selectWhere(const ContentsEntry& entry, const std::string& where);
    // Clears the selection of every layer and table.
    void clearSelections();

    // The layer the map view selects in: the one chosen in the table of contents (no key:
    // none). The layers a click or a box selects in: the chosen feature layer, or else the
    // gage layers (the point layers), visible ones only.
    void chooseLayer(const EntryKey& key) { chosen_ = key; }
    const EntryKey& chosenLayer() const { return chosen_; }
    std::vector<ContentsEntry> selectableLayers() const;
    // What is selected, per layer: "Gages 5, Basin 1"; empty when nothing is.
    std::string selectionSummary() const;

    // The field whose values label a layer's features; empty: no labels. The layer keeps it
    // (and the map document with it), as it keeps whether it is shown.
    std::string labelField(const EntryKey& layerKey) const;
    void setLabelField(const EntryKey& layerKey, const std::string& field);

    bool isVisible(const EntryKey& layerKey) const;
    void setVisible(const EntryKey& layerKey, bool visible);

    // The document's contents changed (added data, the command's table, a view switch).
    void notifyContentsChanged();

signals:
    void contentsChanged();
    void selectionChanged(const EntryKey& key);
    void visibilityChanged();
    void labelsChanged(const EntryKey& key);

private:
    // How the map view shows a layer of the map; nullptr when the map does not hold it.
    platform::gdal::LayerDisplay* display(const EntryKey& layerKey) const;

    std::shared_ptr<IApplication> app_;
    EntryKey chosen_;
};

}  // namespace durv::desktop
