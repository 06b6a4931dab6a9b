// Layer coordinate systems with GDAL/OGR and PROJ.
#include "desktop/layer_systems.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <ogr_spatialref.h>

#include "platform/gdal/map_model.h"

namespace durv::desktop {

// Reads a layer's coordinate system from its GDAL source and compares, names and pairs such
// systems for the map. layerSystem gives out systems with x east and y north, and transformBetween
// builds a transformation only when both systems are known and sameSystem finds them different.
// The functions that take systems accept null for an unknown one.
void SystemDeleter::operator()(OGRSpatialReference* srs) const {
    if (srs) srs->Release();
}

void TransformDeleter::operator()(OGRCoordinateTransformation* ct) const { OGRCoordinateTransformation::DestroyCT(ct); }

SystemPtr layerSystem(const ContentsEntry& entry) {
    const auto* layer = dynamic_cast<const platform::gdal::FeatureLayer*>(entry.layer.get());
    if (!layer) return nullptr;
    GDALDatasetUniquePtr source(
        GDALDataset::Open(layer->sourcePath().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    if (!source) return nullptr;
    OGRLayer* ogr = layer->datasetName().empty() ? source->GetLayer(0) : source->GetLayerByName(layer->datasetName().c_str());
    if (!ogr || !ogr->GetSpatialRef()) return nullptr;
    // The dataset closes on return and its layer's own system goes with it, hence the clone. A
    // shared_ptr doesn't carry its deleter in its type, so SystemDeleter has to be passed here.
    SystemPtr srs(ogr->GetSpatialRef()->Clone(), SystemDeleter{});
    // x east, y north, whatever axis order the system's definition gives.
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

TransformPtr transformBetween(const OGRSpatialReference* layer, const OGRSpatialReference* map) {
    if (!layer || !map || sameSystem(layer, map)) return nullptr;
    return TransformPtr(OGRCreateCoordinateTransformation(layer, map));
}

QString systemName(const OGRSpatialReference* srs) {
    if (!srs) return {};
    QString name = QString::fromUtf8(srs->GetName() ? srs->GetName() : "");
    const char* authority = srs->GetAuthorityName(nullptr);
    const char* code = srs->GetAuthorityCode(nullptr);
    if (authority && code) name += QString(" (%1:%2)").arg(authority, code);
    return name;
}

bool isGeographic(const OGRSpatialReference* srs) { return srs && srs->IsGeographic(); }

bool sameSystem(const OGRSpatialReference* a, const OGRSpatialReference* b) {
    // Two unknown systems count as the same; an unknown one never equals a known one.
    if (!a || !b) return a == b;
    const char* options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", "CRITERION=EQUIVALENT", nullptr};
    return a->IsSame(b, options);
}

}  // namespace durv::desktop
