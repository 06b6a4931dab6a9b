// The in-memory application, document, map, layers and selections.
#include "platform/gdal/map_model.h"

#include <algorithm>

#include "platform/geopackage/geodatabase.h"
#include "platform/gdal/ogr_table.h"

namespace durv::platform::gdal {

namespace {

// The rows of a table whose object identifiers are in a sorted list, in the table's order.
class SelectionCursor final : public ICursor {
public:
    // The identifiers must come sorted, as SelectionSet keeps them, or the binary search below
    // would miss rows.
    SelectionCursor(std::unique_ptr<ICursor> all, std::vector<std::int64_t> ids)
        : all_(std::move(all)), ids_(std::move(ids)) {}
    std::unique_ptr<IRow> nextRow() override {
        // Walks the table once: with {3, 7} selected and rows 7, 5, 3 it gives 7, then 3. An
        // identifier without a row is passed over, so fewer rows than count() may come.
        while (auto row = all_->nextRow())
            if (std::binary_search(ids_.begin(), ids_.end(), row->oid())) return row;
        return nullptr;
    }

private:
    std::unique_ptr<ICursor> all_;
    std::vector<std::int64_t> ids_;
};

// The text in "what" completes the message, as in "There is no layer at position 3."
template <class T>
std::shared_ptr<T> at(const std::vector<std::shared_ptr<T>>& items, int index, const char* what) {
    if (index < 0 || index >= static_cast<int>(items.size()))
        throw HostError(err::InvalidArgument, std::string("There is no ") + what + " at position " + std::to_string(index) +
                                                  ".");
    return items[static_cast<std::size_t>(index)];
}

// Opens a table of its own through GDAL, also for a geodatabase, without touching the one the
// layer caches.
std::vector<std::int64_t> idsWhere(const std::string& sourcePath, const std::string& datasetName,
                                   const std::string& where) {
    return OgrTable::open(sourcePath, datasetName)->idsWhere(where);
}

}  // namespace

// Opens the table if need be, and gives the cursor its own copy of the identifiers, so a later
// select() does not disturb a running search.
std::unique_ptr<ICursor> SelectionSet::search() {
    return std::make_unique<SelectionCursor>(table_()->search(), ids_);
}

// unique drops only equal neighbours, so sorting comes first: {7, 3, 7} becomes {3, 7} and count()
// gives 2.
void SelectionSet::select(std::vector<std::int64_t> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ids_ = std::move(ids);
}

std::shared_ptr<ITable> openSourceTable(const std::string& sourcePath, const std::string& datasetName, int featureType) {
    // The extension alone decides; the feature type plays no part for a geodatabase.
    if (geopackage::hasGeodatabaseExtension(sourcePath)) return geopackage::openGeodatabase(sourcePath)->openTable(datasetName);
    return OgrTable::open(sourcePath, datasetName, featureType);
}

// Members initialise in the order the class declares them, so dataset_ must stay declared after
// the strings: it copies the members, the parameters being moved from by then. The lambda merely
// keeps the layer's address and opens nothing yet.
FeatureLayer::FeatureLayer(std::string name, std::string sourcePath, std::string datasetName, int featureType)
    : name_(std::move(name)),
      sourcePath_(std::move(sourcePath)),
      datasetName_(std::move(datasetName)),
      featureType_(featureType),
      dataset_(datasetName_, sourcePath_),
      selection_([this] { return std::static_pointer_cast<ITable>(featureClass()); }) {}

std::shared_ptr<IFeatureClass> FeatureLayer::featureClass() {
    // Opened at the first call and kept. A failed attempt leaves the pointer empty, so the next
    // call tries again.
    if (!featureClass_) {
        try {
            featureClass_ = OgrTable::open(sourcePath_, datasetName_, featureType_);
        } catch (const HostError& e) {
            throw HostError(err::ObjectNotSet, "The layer " + name_ + " has no feature class: " + e.description());
        }
    }
    return featureClass_;
}

// If the filter fails, the exception comes before select() and the former selection stays.
void FeatureLayer::selectWhere(const std::string& where) { selection_.select(idsWhere(sourcePath_, datasetName_, where)); }

std::shared_ptr<ILayer> GroupLayer::layer(int index) const { return at(layers_, index, "layer in the group"); }

StandaloneTable::StandaloneTable(std::string name, std::string sourcePath, std::string datasetName)
    : name_(std::move(name)),
      sourcePath_(std::move(sourcePath)),
      datasetName_(std::move(datasetName)),
      dataset_(datasetName_, sourcePath_),
      selection_([this] { return table(); }) {}

// table_ is declared after the names, so they are read before the pointer is moved away. In the
// lambda, this-> is needed because the parameter hides the method.
StandaloneTable::StandaloneTable(std::shared_ptr<ITable> table)
    : name_(table->name()),
      sourcePath_(table->workspacePathName()),
      datasetName_(table->name()),
      dataset_(datasetName_, sourcePath_),
      table_(std::move(table)),
      selection_([this] { return this->table(); }) {}

std::shared_ptr<ITable> StandaloneTable::table() {
    if (!table_) table_ = openSourceTable(sourcePath_, datasetName_);
    return table_;
}

void StandaloneTable::selectWhere(const std::string& where) {
    selection_.select(idsWhere(sourcePath_, datasetName_, where));
}

std::shared_ptr<ILayer> Map::layer(int index) const { return at(layers_, index, "layer"); }

std::shared_ptr<IStandaloneTable> Map::standaloneTable(int index) const { return at(tables_, index, "standalone table"); }

void Map::addTable(std::shared_ptr<ITable> table) {
    // Refused here because the StandaloneTable constructor asks the table for its name at once.
    if (!table) throw HostError(err::ObjectNotSet, "No table was given to add to the map.");
    tables_.push_back(std::make_shared<StandaloneTable>(std::move(table)));
}

// The two classes are unrelated, so the cast goes by the object's actual type and gives null when
// it has no display.
LayerDisplay* layerDisplay(ILayer& layer) { return dynamic_cast<LayerDisplay*>(&layer); }

void Map::insertLayer(int index, std::shared_ptr<ILayer> layer) {
    // With three layers, -1 becomes 0 and 99 becomes 3, which appends.
    index = std::clamp(index, 0, layerCount());
    layers_.insert(layers_.begin() + index, std::move(layer));
}

void Map::removeLayer(int index) {
    // Called for its exception alone; erasing at a bad position would be undefined.
    at(layers_, index, "layer");
    layers_.erase(layers_.begin() + index);
}

void Map::removeStandaloneTable(int index) {
    at(tables_, index, "standalone table");
    tables_.erase(tables_.begin() + index);
}

// The cases must match contentsViewCount(), which gives 2.
std::string Document::contentsViewName(int index) const {
    switch (index) {
        case 0: return "Display";
        case 1: return "Source";
        default: throw HostError(err::InvalidArgument, "There is no contents view " + std::to_string(index) + ".");
    }
}

// A refused index throws before the assignment, so the current view stays.
void Document::setCurrentContentsView(int index) {
    contentsViewName(index);  // range check
    currentView_ = index;
}

void Document::updateContents() {
    // Counted before the call, so the listener already sees the new number.
    ++contentsUpdates_;
    if (contentsListener_) contentsListener_();
}

}  // namespace durv::platform::gdal
