// The host's application, document and map, held in memory: top-level layers in order
// (feature layers over GDAL vector sources, group layers, layers of other kinds) with how the
// map view shows them, standalone tables, selection sets by object identifier, the extent
// the map was last saved with, and the table of contents' views.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gis/host.h"

namespace durv::platform::gdal {

// A selection of rows of one table, by object identifier. The table is reached through a
// function so that a layer whose source is missing can still hold and save its selection.
class SelectionSet final : public ISelectionSet {
public:
    explicit SelectionSet(std::function<std::shared_ptr<ITable>()> table) : table_(std::move(table)) {}

    std::int64_t count() const override { return static_cast<std::int64_t>(ids_.size()); }
    // The selected rows in the table's order.
    std::unique_ptr<ICursor> search() override;
    std::vector<std::int64_t> ids() const override { return ids_; }
    void select(std::vector<std::int64_t> ids) override;
    void clear() override { ids_.clear(); }

private:
    std::function<std::shared_ptr<ITable>()> table_;
    std::vector<std::int64_t> ids_;  // sorted, no duplicates
};

// The name and workspace of a layer's data source, without opening it.
class SourceDataset final : public IDataset {
public:
    SourceDataset(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}
    std::string name() const override { return name_; }
    std::string workspacePathName() const override { return path_; }

private:
    std::string name_, path_;
};

// How the map view shows a layer, kept by the map document: shown or hidden, and the field
// whose values label its features (empty: no labels; a field the layer lacks labels nothing).
class LayerDisplay {
public:
    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    const std::string& labelField() const { return labelField_; }
    void setLabelField(std::string field) { labelField_ = std::move(field); }
    // The colour of the layer's symbol ("#rrggbb"); empty until the desktop first draws it.
    const std::string& symbolColor() const { return symbolColor_; }
    void setSymbolColor(std::string color) { symbolColor_ = std::move(color); }

private:
    bool visible_ = true;
    std::string labelField_;
    std::string symbolColor_;
};

// The display of one of this platform's layers; nullptr for layers made elsewhere.
LayerDisplay* layerDisplay(ILayer& layer);

// Opens a data source's dataset as a table: a table of a personal geodatabase (.mdb) through
// the geodatabase, anything else through GDAL.
std::shared_ptr<ITable> openSourceTable(const std::string& sourcePath, const std::string& datasetName,
                                        int featureType = esriFTSimple);

class FeatureLayer final : public IFeatureLayer, public LayerDisplay {
public:
    FeatureLayer(std::string name, std::string sourcePath, std::string datasetName, int featureType = esriFTSimple);
    FeatureLayer(const FeatureLayer&) = delete;  // the selection refers back to the layer
    FeatureLayer& operator=(const FeatureLayer&) = delete;

    std::string name() const override { return name_; }
    LayerKind kind() const override { return LayerKind::Feature; }
    IDataset* asDataset() override { return &dataset_; }
    std::shared_ptr<IFeatureClass> featureClass() override;
    ISelectionSet& selectionSet() override { return selection_; }

    const std::string& sourcePath() const { return sourcePath_; }
    const std::string& datasetName() const { return datasetName_; }
    int featureTypeCode() const { return featureType_; }
    void setName(std::string name) { name_ = std::move(name); }
    // Selects the features that match an attribute filter (OGR SQL, as in ogr2ogr -where).
    void selectWhere(const std::string& where);

private:
    std::string name_, sourcePath_, datasetName_;
    int featureType_;
    SourceDataset dataset_;
    std::shared_ptr<IFeatureClass> featureClass_;
    SelectionSet selection_;
};

class GroupLayer final : public IGroupLayer, public LayerDisplay {
public:
    explicit GroupLayer(std::string name, std::vector<std::shared_ptr<ILayer>> layers = {})
        : name_(std::move(name)), layers_(std::move(layers)) {}

    std::string name() const override { return name_; }
    LayerKind kind() const override { return LayerKind::Group; }
    int layerCount() const override { return static_cast<int>(layers_.size()); }
    std::shared_ptr<ILayer> layer(int index) const override;
    void addLayer(std::shared_ptr<ILayer> layer) { layers_.push_back(std::move(layer)); }

private:
    std::string name_;
    std::vector<std::shared_ptr<ILayer>> layers_;
};

// A layer that is not a feature layer (a raster, an image, a web layer): a name and, when it
// has one, the path of its source.
class OtherLayer final : public ILayer, public LayerDisplay {
public:
    OtherLayer(std::string name, std::string sourcePath) : name_(std::move(name)), sourcePath_(std::move(sourcePath)) {}
    std::string name() const override { return name_; }
    LayerKind kind() const override { return LayerKind::Other; }
    const std::string& sourcePath() const { return sourcePath_; }

private:
    std::string name_, sourcePath_;
};

class StandaloneTable final : public IStandaloneTable {
public:
    // A table opened when first needed from its data source.
    StandaloneTable(std::string name, std::string sourcePath, std::string datasetName);
    // A table that is open already (the map's addTable).
    explicit StandaloneTable(std::shared_ptr<ITable> table);
    StandaloneTable(const StandaloneTable&) = delete;  // the selection refers back to the table
    StandaloneTable& operator=(const StandaloneTable&) = delete;

    std::string name() const override { return name_; }
    std::shared_ptr<ITable> table() override;
    IDataset& asDataset() override { return dataset_; }
    ISelectionSet& selectionSet() override { return selection_; }

    const std::string& sourcePath() const { return sourcePath_; }
    const std::string& datasetName() const { return datasetName_; }
    void selectWhere(const std::string& where);

private:
    std::string name_, sourcePath_, datasetName_;
    SourceDataset dataset_;
    std::shared_ptr<ITable> table_;
    SelectionSet selection_;
};

// A rectangle of the map, in the map's coordinate system.
struct MapExtent {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool operator==(const MapExtent&) const = default;
};

class Map final : public IMap {
public:
    explicit Map(std::string name = "Layers") : name_(std::move(name)) {}

    std::string name() const override { return name_; }
    int layerCount() const override { return static_cast<int>(layers_.size()); }
    std::shared_ptr<ILayer> layer(int index) const override;
    int standaloneTableCount() const override { return static_cast<int>(tables_.size()); }
    std::shared_ptr<IStandaloneTable> standaloneTable(int index) const override;
    void addTable(std::shared_ptr<ITable> table) override;

    void setName(std::string name) { name_ = std::move(name); }
    void addLayer(std::shared_ptr<ILayer> layer) { layers_.push_back(std::move(layer)); }
    void insertLayer(int index, std::shared_ptr<ILayer> layer);
    void removeLayer(int index);
    void addStandaloneTable(std::shared_ptr<IStandaloneTable> table) { tables_.push_back(std::move(table)); }
    void removeStandaloneTable(int index);
    // The part of the map the view showed when the document was saved; none for a map that
    // was never saved with one (the view then shows all layers).
    const std::optional<MapExtent>& extent() const { return extent_; }
    void setExtent(std::optional<MapExtent> extent) { extent_ = extent; }

private:
    std::string name_;
    std::optional<MapExtent> extent_;
    std::vector<std::shared_ptr<ILayer>> layers_;
    std::vector<std::shared_ptr<IStandaloneTable>> tables_;
};

class Document final : public IDocument {
public:
    explicit Document(std::shared_ptr<Map> map = std::make_shared<Map>()) : map_(std::move(map)) {}

    std::shared_ptr<IMap> focusMap() override { return map_; }
    int contentsViewCount() const override { return 2; }
    std::string contentsViewName(int index) const override;
    int currentContentsView() const override { return currentView_; }
    void setCurrentContentsView(int index) override;
    void updateContents() override;
    std::shared_ptr<IStandaloneTable> selectedTable() override { return selectedTable_; }

    std::shared_ptr<Map> map() const { return map_; }
    // The host's table of contents tells which standalone table is chosen there.
    void setSelectedTable(std::shared_ptr<IStandaloneTable> table) { selectedTable_ = std::move(table); }
    // The document's file, empty for a map not saved yet or opened from a data source.
    const std::string& path() const { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }
    // Called by updateContents(): the desktop redraws its table of contents here.
    void setContentsListener(std::function<void()> listener) { contentsListener_ = std::move(listener); }
    int contentsUpdates() const { return contentsUpdates_; }

private:
    std::shared_ptr<Map> map_;
    int currentView_ = 0;
    int contentsUpdates_ = 0;
    std::string path_;
    std::function<void()> contentsListener_;
    std::shared_ptr<IStandaloneTable> selectedTable_;
};

class Application final : public IApplication {
public:
    explicit Application(std::shared_ptr<Document> document = std::make_shared<Document>())
        : document_(std::move(document)) {}

    std::shared_ptr<IDocument> document() override { return document_; }
    WindowHandle mainWindow() const override { return mainWindow_; }

    std::shared_ptr<Document> mapDocument() const { return document_; }
    void setDocument(std::shared_ptr<Document> document) { document_ = std::move(document); }
    void setMainWindow(WindowHandle window) { mainWindow_ = window; }

private:
    std::shared_ptr<Document> document_;
    WindowHandle mainWindow_ = nullptr;
};

}  // namespace durv::platform::gdal
