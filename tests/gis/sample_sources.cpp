// Writing the tests' vector data sources.
#include "sample_sources.h"

#include <gdal.h>
#include <ogr_api.h>

#include <stdexcept>

namespace durv::test {

// Creates a GeoPackage with one point per gage, and leaves "Rivers" and "Notes" empty. The fields
// come before the features, which are built from the layer's definition and filled by index: 0 is
// site_no, 1 is FeatureID. Closing the dataset writes it out before the path is returned.
std::string writeSampleGeoPackage(const std::string& path, const std::vector<SampleFeature>& gages) {
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GPKG");
    GDALDatasetH ds = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds) throw std::runtime_error("cannot create " + path);
    OGRLayerH points = GDALDatasetCreateLayer(ds, "Gages", nullptr, wkbPoint, nullptr);
    OGRFieldDefnH site = OGR_Fld_Create("site_no", OFTString);
    OGR_L_CreateField(points, site, TRUE);
    OGR_Fld_Destroy(site);
    OGRFieldDefnH id = OGR_Fld_Create("FeatureID", OFTInteger);
    OGR_L_CreateField(points, id, TRUE);
    OGR_Fld_Destroy(id);
    double x = -77.0;
    for (const SampleFeature& g : gages) {
        OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(points));
        OGR_F_SetFieldString(f, 0, g.siteNo.c_str());
        OGR_F_SetFieldInteger(f, 1, g.featureId);
        OGRGeometryH p = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(p, 0, x, 39.0);
        // Spaces the points apart: the third gage lies at x = -76.8.
        x += 0.1;
        // The feature takes ownership of p, so p is not destroyed here.
        OGR_F_SetGeometryDirectly(f, p);
        const OGRErr created = OGR_L_CreateFeature(points, f);
        // Freed before the result is checked, so a failed write does not leak the feature.
        OGR_F_Destroy(f);
        if (created != OGRERR_NONE) throw std::runtime_error("cannot write a gage into " + path);
    }
    GDALDatasetCreateLayer(ds, "Rivers", nullptr, wkbMultiLineString, nullptr);
    OGRLayerH notes = GDALDatasetCreateLayer(ds, "Notes", nullptr, wkbNone, nullptr);
    OGRFieldDefnH text = OGR_Fld_Create("text", OFTString);
    OGR_L_CreateField(notes, text, TRUE);
    OGR_Fld_Destroy(text);
    GDALClose(ds);
    return path;
}

}  // namespace durv::test
