// The map's layers with the reason each is or is not offered as a gage layer.
#include "cli/layer_explanation.h"

namespace durv::cli {

namespace {

// The tests go from the outside in: the kind of layer, its data, its feature type, its geometry,
// then its fields. The first one that settles the matter gives the reason, so the order decides
// which text a layer gets.
std::string reasonFor(ILayer& layer) {
    if (layer.kind() == LayerKind::Group) return "a group layer; its layers are not offered";
    auto* feature = dynamic_cast<IFeatureLayer*>(&layer);
    if (!feature) return "not a feature layer";
    std::shared_ptr<IFeatureClass> featureClass;
    // Data that do not open may show as an exception or as a null class. Both become a reason, so
    // one broken layer does not end the explanation of the others.
    try {
        featureClass = feature->featureClass();
    } catch (const HostError& e) {
        return "its data do not open: " + e.description();
    }
    if (!featureClass) return "its data do not open";
    if (featureClass->featureType() != esriFTSimple && featureClass->featureType() != esriFTSimpleJunction)
        return "not a simple or junction feature layer";
    // Junction features are accepted before the geometry is looked at, so their shape type does
    // not matter.
    if (featureClass->featureType() == esriFTSimpleJunction) return "a junction layer";
    switch (featureClass->shapeType()) {
        case esriGeometryPoint: break;
        case esriGeometryMultipoint: return "multipoints, not points";
        case esriGeometryPolyline: return "lines, not points";
        case esriGeometryPolygon: return "polygons, not points";
        default: return "not only points, or no features to tell";
    }
    const Fields fields = featureClass->fields();
    // One long integer or text field is enough; a layer with no fields falls through to the last
    // reason.
    for (const Field& f : fields.all())
        if (f.type == FieldType::Integer || f.type == FieldType::String) return "a point layer";
    return "a point layer without a long integer or text field";
}

}  // namespace

std::string explainMapLayers(IMap& map) {
    if (map.layerCount() == 0) return "the map has no layers";
    std::string text = "the map has ";
    for (int i = 0; i < map.layerCount(); ++i) {
        auto layer = map.layer(i);
        text += (i ? ", \"" : "\"") + layer->name() + "\" (" + reasonFor(*layer) + ")";
    }
    return text;
}

}  // namespace durv::cli
