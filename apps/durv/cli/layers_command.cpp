// durv layers: every layer and table of a map, and whether the gage layer dialog offers it as
// the gage layer; if not, why.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/gage_layer_probe.h"
#include "cli/listing_json.h"
#include "cli/text_table.h"

namespace durv::cli {

namespace {

// Names a shape type for both the geometry column and the reason texts. Codes without a case give
// "other", so the result is never null.
const char* geometryName(int shapeType) {
    switch (shapeType) {
        case esriGeometryNull: return "none";
        case esriGeometryPoint: return "point";
        case esriGeometryMultipoint: return "multipoint";
        case esriGeometryPolyline: return "polyline";
        case esriGeometryPolygon: return "polygon";
    }
    return "other";
}

// One line of the listing. A row is offered only when its reason is empty. features stays unset
// where there is no row count, as for a group layer, and is shown as null in JSON and as a dash in
// the table.
struct LayerRow {
    std::string name, kind, geometry, group;
    std::optional<std::int64_t> features;
    bool offered = false, preselected = false;
    std::string reason;  // why the dialog does not offer it
};

// Why the dialog leaves out a top-level feature layer; empty when it offers it.
std::string featureLayerReason(IFeatureClass& featureClass) {
    // The feature type is tested before the shape: a simple junction passes whatever its shape
    // type, while a simple feature must also be a point. A simple multipoint layer is therefore
    // left out with "multipoint geometry".
    const int type = featureClass.featureType();
    if (type != esriFTSimple && type != esriFTSimpleJunction)
        return "feature type " + std::to_string(type) + ": the dialog offers simple and simple junction features only";
    if (type == esriFTSimple && featureClass.shapeType() != esriGeometryPoint)
        return std::string(geometryName(featureClass.shapeType())) + " geometry: the dialog offers point layers only";
    return {};
}

// Walks the layer tree depth first and adds a group's row before those of its children, which
// keeps map order. preselectedSeen is shared by the whole walk, so at most one row is marked.
void collectLayers(const std::shared_ptr<ILayer>& layer, const std::string& group, const DialogView& view,
                   bool& preselectedSeen, std::vector<LayerRow>& rows) {
    LayerRow row;
    row.name = layer->name();
    row.group = group;
    switch (layer->kind()) {
        case LayerKind::Feature: {
            row.kind = "feature layer";
            auto featureClass = std::dynamic_pointer_cast<IFeatureLayer>(layer)->featureClass();
            // Without a feature class there is neither shape nor count to read, so the row keeps
            // only its name, kind, group and reason.
            if (!featureClass) {
                row.reason = "its data source yields no feature class";
                break;
            }
            row.geometry = geometryName(featureClass->shapeType());
            row.features = featureClass->rowCount();
            // Being inside a group is tested first, so a polygon layer in a group is explained by
            // its group and not by its geometry.
            if (!group.empty()) {
                row.reason = "inside the group layer \"" + group + "\": the dialog lists top-level layers only";
            } else {
                row.reason = featureLayerReason(*featureClass);
                // The dialog's own list has the last word.
                row.offered = contains(view.layers, row.name) && row.reason.empty();
                if (row.reason.empty() && !row.offered) row.reason = "the dialog does not offer it";
            }
            break;
        }
        case LayerKind::Group: row.kind = "group layer"; row.reason = "a group layer: the dialog lists feature layers only"; break;
        case LayerKind::Other: row.kind = "other layer"; row.reason = "not a feature layer (raster or other data)"; break;
    }
    // With two offered layers named Gages, the first in map order is marked as preselected and the
    // second is only offered.
    if (row.offered && !preselectedSeen && row.name == view.layer) row.preselected = preselectedSeen = true;
    rows.push_back(row);
    if (layer->kind() == LayerKind::Group) {
        auto groupLayer = std::dynamic_pointer_cast<IGroupLayer>(layer);
        // Builds the path for the next level: a group Sites inside Hydro passes Hydro/Sites to its
        // children.
        const std::string inner = group.empty() ? row.name : group + "/" + row.name;
        // The pointer test is part of the loop condition, so a failed cast means no children are
        // listed.
        for (int i = 0; groupLayer && i < groupLayer->layerCount(); ++i)
            collectLayers(groupLayer->layer(i), inner, view, preselectedSeen, rows);
    }
}

// The listing of the opened map.
void listLayers(HostSession& host, const ListingOptions& o, std::ostream& out) {
    const auto view = probeGageLayerDialog(host, o);
    auto map = host.application()->document()->focusMap();
    std::vector<LayerRow> rows;
    bool preselectedSeen = false;
    // Layers come first and standalone tables after them, each in the map's own order.
    for (int i = 0; i < map->layerCount(); ++i) collectLayers(map->layer(i), "", view, preselectedSeen, rows);
    for (int i = 0; i < map->standaloneTableCount(); ++i) {
        auto table = map->standaloneTable(i);
        LayerRow row;
        row.name = table->name();
        row.kind = "table";
        row.geometry = "none";
        // A table that yields no data object is still listed, with its count unset.
        if (auto t = table->table()) row.features = t->rowCount();
        row.reason = "a table: the dialog offers point layers only";
        rows.push_back(row);
    }

    if (o.json) {
        Json doc;
        doc["source"] = o.source;
        doc["gageLayer"] = textOrNull(view.layer);
        Json list = Json::array();
        for (const auto& r : rows) {
            Json j;
            j["name"] = r.name;
            j["kind"] = r.kind;
            j["group"] = textOrNull(r.group);
            j["geometry"] = textOrNull(r.geometry);
            j["features"] = r.features ? Json(*r.features) : Json();
            j["offered"] = r.offered;
            j["preselected"] = r.preselected;
            j["reason"] = textOrNull(r.reason);
            list.push_back(j);
        }
        doc["layers"] = list;
        out << doc.dump(2) << "\n";
        return;
    }
    TextTable table({"LAYER", "KIND", "GEOMETRY", "FEATURES", "GAGE LAYER"});
    for (const auto& r : rows) {
        const std::string name = r.group.empty() ? r.name : r.group + "/" + r.name;
        // Preselected is tested before offered because a preselected row is both.
        const std::string verdict = r.preselected ? "yes, preselected" : r.offered ? "yes" : "no: " + r.reason;
        table.addRow({name, r.kind, r.geometry.empty() ? "-" : r.geometry,
                      r.features ? std::to_string(*r.features) : "-", verdict});
    }
    table.print(out);
    // Only the text form adds this sentence; a JSON reader sees gageLayer as null and no row
    // offered.
    if (view.layers.empty()) out << "The gage layer dialog offers no layer of this map: durv run would refuse it.\n";
}

int handleLayers(const ListingOptions& options, std::ostream& out, std::ostream&) {
    return listMap(options, out, listLayers);
}

}  // namespace

// No --layer is declared here, so the probe makes no pick and the marked row is the dialog's own
// preselection. The empty option group receives only --oo, then --format.
CommandEntry layersCommand() {
    return CommandEntry::make(
        listingDeclaration(
            "layers", "list a map's layers and tables and which the gage layer dialog offers",
            "Lists every layer and table of a map document or GDAL vector data source, in map order, with its kind, "
            "geometry type and feature count, and whether the gage layer dialog offers it as the gage layer; if not, "
            "why. The one the dialog preselects is marked.",
            {mapArgument()}, withOpenOptions({"Options", {}})),
        readListingOptions, handleLayers);
}

}  // namespace durv::cli
