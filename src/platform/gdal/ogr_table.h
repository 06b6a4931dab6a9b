// A layer of any GDAL vector data source (GeoPackage, shapefile, GeoJSON ...) seen as a
// feature class or plain table: its fields in the host's order (object identifier, geometry,
// attributes), cursors over all features, and the row count. These sources are read-only.
#pragma once

#include <memory>
#include <string>

#include "gis/host.h"
#include "platform/gdal/ogr_handles.h"

namespace durv::platform::gdal {

class OgrTable final : public IFeatureClass, public std::enable_shared_from_this<OgrTable> {
public:
    // Throws HostError: 53 when the source does not open, GdbTableNotFound when it has no layer
    // of that name.
    static std::shared_ptr<OgrTable> open(const std::string& sourcePath, const std::string& layerName,
                                          int featureType = esriFTSimple);

    std::string name() const override { return layerName_; }
    std::string workspacePathName() const override { return sourcePath_; }
    Fields fields() const override { return fields_; }
    std::unique_ptr<ICursor> search() override;
    std::int64_t rowCount() override;
    std::unique_ptr<IRow> createRow() override;
    int featureType() const override { return featureType_; }
    int shapeType() const override { return shapeType_; }
    // A GeoPackage's (or any SQLite file's) table straight from its file; none for the others.
    bool readSeries(const SeriesReadFields& fields, ISeriesReadingSink& sink) override;
    std::unique_ptr<IKeyedRows> keyedRows() override;

    // Object identifiers of the features that match an attribute filter (OGR SQL).
    std::vector<std::int64_t> idsWhere(const std::string& where);

    OgrTable(std::string sourcePath, std::string layerName, int featureType, int shapeType, Fields fields,
             std::vector<int> ogrIndex);
    const Fields& fieldList() const { return fields_; }
    // The OGR attribute index behind each field; -1 for the identifier, -2 for the geometry.
    const std::vector<int>& ogrIndex() const { return ogrIndex_; }

private:
    std::string sourcePath_;
    std::string layerName_;
    int featureType_;
    int shapeType_;
    Fields fields_;
    std::vector<int> ogrIndex_;
};

// The host's shape type for an OGR geometry type: point 1, multipoint 2, lines 3, polygons 4.
int shapeTypeOf(OGRwkbGeometryType type);

}  // namespace durv::platform::gdal
