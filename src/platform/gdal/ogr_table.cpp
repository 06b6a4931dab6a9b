// Layers of GDAL vector data sources as host tables and feature classes.
#include "platform/gdal/ogr_table.h"

#include "platform/geopackage/sqlite_keyed_rows.h"
#include "platform/geopackage/sqlite_series_reads.h"

#include <limits>

namespace durv::platform::gdal {

namespace {

// Presents a layer of a GDAL data source as a read-only table. Opening it turns the layer's
// definition into a field list and a parallel vector of OGR indexes, and rows later use both to
// convert attributes to host values. The table keeps no GDAL handle: searching, counting and
// filtering each open the source again by its path and layer name. A cursor hands each feature
// over to a row, which shares ownership of the table because it reads through the table's fields.
// Series reads and keyed rows go to the SQLite readers instead, with the same path, layer name and
// fields.
struct OpenLayer {
    gdal::DatasetPtr dataset;
    // Belongs to the dataset: it is valid only while the dataset is open and is not released on
    // its own.
    OGRLayerH layer = nullptr;
};

OpenLayer openLayer(const std::string& sourcePath, const std::string& layerName) {
    OpenLayer open{gdal::openVector(sourcePath), nullptr};
    if (!open.dataset)
        throw HostError(err::FileNotFound, "The data source " + sourcePath + " cannot be opened.");
    open.layer = GDALDatasetGetLayerByName(open.dataset.get(), layerName.c_str());
    if (!open.layer)
        throw HostError(err::GdbTableNotFound, "The data source " + sourcePath + " has no layer named " + layerName + ".");
    return open;
}

// Integer64 is declared as Integer although its values can pass 32 bits; idValue deals with those
// when a row is read. Types without a case of their own, such as times, lists and binary, become
// String, with a length of 0 where OGR has no declared width.
Field fieldOf(OGRFieldDefnH defn) {
    Field f;
    f.name = OGR_Fld_GetNameRef(defn);
    const OGRFieldSubType sub = OGR_Fld_GetSubType(defn);
    switch (OGR_Fld_GetType(defn)) {
        case OFTInteger: f.type = sub == OFSTInt16 || sub == OFSTBoolean ? FieldType::SmallInteger : FieldType::Integer; break;
        case OFTInteger64: f.type = FieldType::Integer; break;
        case OFTReal: f.type = sub == OFSTFloat32 ? FieldType::Single : FieldType::Double; break;
        case OFTDate:
        case OFTDateTime: f.type = FieldType::Date; break;
        default:
            f.type = FieldType::String;
            f.length = OGR_Fld_GetWidth(defn);
            break;
    }
    return f;
}

// 2147483647 stays an int32, while 2147483648 no longer fits and becomes a double. A double holds
// whole numbers exactly up to 2^53.
Value idValue(GIntBig id) {
    if (id >= std::numeric_limits<std::int32_t>::min() && id <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(id);
    return static_cast<double>(id);
}

class OgrRow final : public IRow {
public:
    OgrRow(std::shared_ptr<OgrTable> table, gdal::FeaturePtr feature)
        : table_(std::move(table)), feature_(std::move(feature)) {}

    std::int64_t oid() const override { return OGR_F_GetFID(feature_.get()); }

    Value value(int index) const override {
        const Field& field = table_->fieldList().field(index);
        // Translates the host's field position to OGR's. With a geometry and two attributes the
        // vector is {-1, -2, 0, 1}, so field 2 reads OGR attribute 0.
        const int i = table_->ogrIndex()[static_cast<std::size_t>(index)];
        if (i == -1) return idValue(OGR_F_GetFID(feature_.get()));
        // The geometry (-2) reads as Null here, since shapeWkb() delivers it. OGR tells an unset
        // field from a null one; both become Null.
        if (i < 0 || !OGR_F_IsFieldSetAndNotNull(feature_.get(), i)) return Null{};
        switch (field.type) {
            case FieldType::SmallInteger: return static_cast<std::int16_t>(OGR_F_GetFieldAsInteger(feature_.get(), i));
            case FieldType::Integer: return idValue(OGR_F_GetFieldAsInteger64(feature_.get(), i));
            case FieldType::Single:
            case FieldType::Double: return OGR_F_GetFieldAsDouble(feature_.get(), i);
            case FieldType::Date: {
                int y = 0, m = 0, d = 0, h = 0, mi = 0, tz = 0;
                float s = 0;
                // The call fills in every part, but only the calendar date is kept: 2020-05-01
                // 13:45 gives Date{2020, 5, 1}.
                OGR_F_GetFieldAsDateTimeEx(feature_.get(), i, &y, &m, &d, &h, &mi, &s, &tz);
                return Date{y, m, d};
            }
            // OGR returns a pointer to a buffer of its own that a later call may change, hence the
            // copy.
            default: return std::string(OGR_F_GetFieldAsString(feature_.get(), i));
        }
    }

    void setValue(int, const Value&) override { readOnly(); }
    void store() override { readOnly(); }

    std::vector<unsigned char> shapeWkb() const override {
        // A borrowed reference: the feature still owns the geometry, so it must not be destroyed
        // here.
        OGRGeometryH g = OGR_F_GetGeometryRef(feature_.get());
        if (!g) return {};
        // The buffer must have its full size before the export, which writes without knowing its
        // length. A two-dimensional point takes 21 bytes: 1 for the byte order, 4 for the type and
        // 16 for the coordinates.
        std::vector<unsigned char> wkb(static_cast<std::size_t>(OGR_G_WkbSize(g)));
        OGR_G_ExportToIsoWkb(g, wkbNDR, wkb.data());
        return wkb;
    }

private:
    [[noreturn]] void readOnly() const {
        throw HostError(err::GdbReadOnly, "The data source " + table_->workspacePathName() + " is read-only here.");
    }
    std::shared_ptr<OgrTable> table_;
    gdal::FeaturePtr feature_;
};

// Reads the layer's features when it is opened and hands them out one by one: a cursor left
// open on a GeoPackage holds a read lock on its file for as long as it is stepped, and a run
// whose gage layer and geodatabase are the same GeoPackage could then never write its table.
class OgrCursor final : public ICursor {
public:
    OgrCursor(std::shared_ptr<OgrTable> table, OpenLayer open) : table_(std::move(table)), open_(std::move(open)) {
        OGR_L_SetAttributeFilter(open_.layer, nullptr);
        OGR_L_ResetReading(open_.layer);
        while (gdal::FeaturePtr feature{OGR_L_GetNextFeature(open_.layer)}) features_.push_back(std::move(feature));
        OGR_L_ResetReading(open_.layer);
    }
    std::unique_ptr<IRow> nextRow() override {
        // Once the features run out, each further call returns nullptr again.
        if (next_ >= features_.size()) return nullptr;
        return std::make_unique<OgrRow>(table_, std::move(features_[next_++]));
    }

private:
    std::shared_ptr<OgrTable> table_;
    OpenLayer open_;
    // Declared after open_, so it is destroyed before it: features not handed out are released
    // before their dataset closes.
    std::vector<gdal::FeaturePtr> features_;
    std::size_t next_ = 0;
};

// For a layer whose declared geometry type is unknown or generic (KML, GeoJSON sequences,
// some SQLite views): whether it has features and every geometry it has is a single point.
bool allFeaturesArePoints(OGRLayerH layer) {
    OGR_L_SetAttributeFilter(layer, nullptr);
    OGR_L_ResetReading(layer);
    bool anyPoint = false;
    while (gdal::FeaturePtr f{OGR_L_GetNextFeature(layer)}) {
        OGRGeometryH g = OGR_F_GetGeometryRef(f.get());
        // A feature without geometry neither counts as a point nor rules the layer out.
        if (!g) continue;
        if (wkbFlatten(OGR_G_GetGeometryType(g)) != wkbPoint) return false;
        anyPoint = true;
    }
    OGR_L_ResetReading(layer);
    // Still false when no feature has a geometry, so an empty layer is not taken for points.
    return anyPoint;
}

}  // namespace

int shapeTypeOf(OGRwkbGeometryType type) {
    // Flattening drops the Z and M variants, so a point with a height matches wkbPoint too.
    switch (wkbFlatten(type)) {
        case wkbPoint: return esriGeometryPoint;
        case wkbMultiPoint: return esriGeometryMultipoint;
        case wkbLineString:
        case wkbMultiLineString:
        case wkbCircularString:
        case wkbCompoundCurve:
        case wkbMultiCurve: return esriGeometryPolyline;
        case wkbPolygon:
        case wkbMultiPolygon:
        case wkbCurvePolygon:
        case wkbMultiSurface: return esriGeometryPolygon;
        // Takes in wkbUnknown and geometry collections; for these open() goes on to look at the
        // features themselves.
        default: return esriGeometryNull;
    }
}

// fields and ogrIndex must have the same length and order, because rows use one position for both.
OgrTable::OgrTable(std::string sourcePath, std::string layerName, int featureType, int shapeType, Fields fields,
                   std::vector<int> ogrIndex)
    : sourcePath_(std::move(sourcePath)),
      layerName_(std::move(layerName)),
      featureType_(featureType),
      shapeType_(shapeType),
      fields_(std::move(fields)),
      ogrIndex_(std::move(ogrIndex)) {}

std::shared_ptr<OgrTable> OgrTable::open(const std::string& sourcePath, const std::string& layerName, int featureType) {
    OpenLayer open = openLayer(sourcePath, layerName);
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(open.layer);
    Fields fields;
    std::vector<int> index;
    const char* fid = OGR_L_GetFIDColumn(open.layer);
    // OGR gives an empty name when the source has no identifier column of its own, so a fallback
    // name is needed. The order of these additions matters: each addField goes with one push_back
    // to index.
    fields.addField({fid && *fid ? fid : "FID", FieldType::OID, {}, 0});
    index.push_back(-1);
    const OGRwkbGeometryType geometryType = OGR_L_GetGeomType(open.layer);
    if (geometryType != wkbNone) {
        const char* geometry = OGR_L_GetGeometryColumn(open.layer);
        fields.addField({geometry && *geometry ? geometry : "Shape", FieldType::Geometry, {}, 0});
        index.push_back(-2);
    }
    for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i) {
        fields.addField(fieldOf(OGR_FD_GetFieldDefn(defn, i)));
        index.push_back(i);
    }
    int shapeType = shapeTypeOf(geometryType);
    // Reads features until one is not a point, possibly the whole layer, so it runs only when the
    // declared type settles nothing.
    if (shapeType == esriGeometryNull && geometryType != wkbNone && allFeaturesArePoints(open.layer))
        shapeType = esriGeometryPoint;
    // Stores the layer's own spelling of its name, since GDAL's lookup can also match a name that
    // differs in letter case.
    return std::make_shared<OgrTable>(sourcePath, OGR_L_GetName(open.layer), featureType, shapeType,
                                      std::move(fields), std::move(index));
}

std::unique_ptr<ICursor> OgrTable::search() {
    // shared_from_this() needs a table already held by a shared_ptr, as open() returns it.
    return std::make_unique<OgrCursor>(shared_from_this(), openLayer(sourcePath_, layerName_));
}

std::int64_t OgrTable::rowCount() {
    OpenLayer open = openLayer(sourcePath_, layerName_);
    // TRUE asks for a count even when the driver must read the whole layer to get it.
    return OGR_L_GetFeatureCount(open.layer, TRUE);
}

std::unique_ptr<IRow> OgrTable::createRow() {
    throw HostError(err::GdbReadOnly, "The data source " + sourcePath_ + " is read-only here.");
}

std::vector<std::int64_t> OgrTable::idsWhere(const std::string& where) {
    OpenLayer open = openLayer(sourcePath_, layerName_);
    // Some drivers find a bad filter only when reading, so the whole reading is watched.
    gdal::QuietErrors quiet;
    // Without this, a failure left over from an earlier GDAL call would be taken below for a bad
    // filter.
    CPLErrorReset();
    auto refused = [&] {
        return HostError(err::InvalidArgument, "The attribute filter \"" + where + "\" is not valid for " + layerName_ +
                                                   ": " + CPLGetLastErrorMsg());
    };
    if (OGR_L_SetAttributeFilter(open.layer, where.c_str()) != OGRERR_NONE) throw refused();
    std::vector<std::int64_t> ids;
    OGR_L_ResetReading(open.layer);
    while (gdal::FeaturePtr f{OGR_L_GetNextFeature(open.layer)}) ids.push_back(OGR_F_GetFID(f.get()));
    // A failed read also ends the loop with a null feature, so only the error state tells it from
    // the end of the layer. Warnings rank below CE_Failure and pass.
    if (CPLGetLastErrorType() >= CE_Failure) throw refused();
    return ids;
}

bool OgrTable::readSeries(const SeriesReadFields& fields, ISeriesReadingSink& sink) {
    return geopackage::readSqliteSeries(sourcePath_, layerName_, fields_, fields, sink);
}

std::unique_ptr<IKeyedRows> OgrTable::keyedRows() { return geopackage::openSqliteKeyedRows(sourcePath_, layerName_, fields_); }

}  // namespace durv::platform::gdal
