// Writing monitoring locations into a GeoPackage point layer with GDAL's GeoPackage driver.
#include "platform/gdal/gage_layer_writer.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "gis/error.h"
#include "platform/gdal/ogr_handles.h"

namespace durv::platform::gdal {

namespace {

// The layer's metadata item that holds the next HydroID to give, so that none is given twice
// even after gages were deleted.
constexpr const char* kNextHydroIdItem = "DURV_NEXT_HYDROID";

// One column of the gage layer. The table below drives the creation of a layer, the adding of
// missing columns and the lookup of their indexes, so a new column starts there.
struct LayerField {
    const char* name;
    OGRFieldType type;
    bool series;  // only in a layer with series
};
// The order here is the column order of a new layer. The names are also the keys that Fields is
// asked for: renaming one here without its uses makes the lookup throw, and an existing layer gets
// a second column beside the old one.
constexpr LayerField kFields[] = {
    {"HydroID", OFTInteger, false},     {"HydroCode", OFTString, false},   {"AgencyCode", OFTString, false},
    {"Name", OFTString, false},         {"SiteType", OFTString, false},    {"HUC", OFTString, false},
    {"State", OFTString, false},        {"County", OFTString, false},      {"DrainageArea", OFTReal, false},
    {"Altitude", OFTReal, false},       {"SeriesBegin", OFTDate, true},    {"SeriesEnd", OFTDate, true},
};

// Drops one reference instead of destroying the object outright, because OGR reference systems are
// counted and a layer may still hold its own reference.
struct SrsReleaser {
    void operator()(OGRSpatialReferenceH srs) const noexcept { OSRRelease(srs); }
};
using SrsPtr = std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, SrsReleaser>;

struct FieldDefnDestroyer {
    void operator()(OGRFieldDefnH f) const noexcept { OGR_Fld_Destroy(f); }
};

// Adds GDAL's last error message to the text, so call it straight after the failing call, before
// another GDAL call can replace that message.
[[noreturn]] void fail(int number, const std::string& what) {
    const std::string gdal = CPLGetLastErrorMsg();
    throw HostError(number, what + (gdal.empty() ? "" : ": " + gdal));
}

SrsPtr wgs84() {
    SrsPtr srs(OSRNewSpatialReference(nullptr));
    if (!srs || OSRImportFromEPSG(srs.get(), 4326) != OGRERR_NONE) fail(err::GdbIo, "WGS 84 (EPSG:4326) is not known to PROJ");
    // EPSG:4326 officially puts latitude first. This order makes x the longitude and y the
    // latitude, which is how setLocation hands them to setPoint.
    OSRSetAxisMappingStrategy(srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

bool isWgs84(OGRSpatialReferenceH srs) {
    if (!srs) return false;
    // The layer owns srs and the identification below may write an authority code into the object,
    // so it works on a clone.
    SrsPtr copy(OSRClone(srs));
    OSRAutoIdentifyEPSG(copy.get());
    const char* authority = OSRGetAuthorityName(copy.get(), nullptr);
    const char* code = OSRGetAuthorityCode(copy.get(), nullptr);
    if (!authority || !code) return false;
    const std::string a = authority, c = code;
    // CRS84 is WGS 84 with longitude first, so the coordinates stored here mean the same under
    // either code.
    return (a == "EPSG" && c == "4326") || (a == "OGC" && c == "CRS84");
}

// GDAL's journal mode for the files it opens while alive. A gage layer's GeoPackage is left in
// SQLite's write-ahead log mode: a run whose gage layer and geodatabase are that one file
// reads its gages while it writes its table, which a rollback journal would lock out.
class JournalMode {
public:
    // The option holds for this thread only. The destructor removes it and does not put an earlier
    // value back, so two of these must not be nested on one thread.
    explicit JournalMode(const char* mode) { CPLSetThreadLocalConfigOption("OGR_SQLITE_JOURNAL", mode); }
    ~JournalMode() { CPLSetThreadLocalConfigOption("OGR_SQLITE_JOURNAL", nullptr); }
    JournalMode(const JournalMode&) = delete;
    JournalMode& operator=(const JournalMode&) = delete;
};

// The GeoPackage; none in a dry run when there is none yet.
DatasetPtr openOrCreate(const std::string& path, bool dryRun, bool& created) {
    QuietErrors quiet;
    std::optional<JournalMode> wal;
    // Lives until the function returns, which covers both the open and the create below. A dry run
    // opens read-only and leaves the journal mode alone.
    if (!dryRun) wal.emplace("WAL");
    created = false;
    if (sourceExists(path)) {
        const char* const drivers[] = {"GPKG", nullptr};
        const unsigned mode = GDAL_OF_VECTOR | (dryRun ? GDAL_OF_READONLY : GDAL_OF_UPDATE);
        DatasetPtr ds(GDALOpenEx(path.c_str(), mode, drivers, nullptr, nullptr));
        if (!ds)
            fail(err::GdbNotAGeodatabase, path + " is not a GeoPackage that can be written (the gage layer goes into a "
                                                 "new or existing GeoPackage)");
        return ds;
    }
    // Set before the dry run leaves, so that a dry run also reports that the file would be
    // created.
    created = true;
    if (dryRun) return nullptr;
    GDALDriverH driver = GDALGetDriverByName("GPKG");
    if (!driver) fail(err::GdbIo, "GDAL has no GeoPackage driver");
    DatasetPtr ds(GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds) fail(err::GdbReadOnly, "Cannot create the GeoPackage " + path);
    return ds;
}

// A series field belongs only in a layer written with a series.
bool wanted(const LayerField& field, const GageLayerTarget& target) { return !field.series || target.withSeries; }

void addField(OGRLayerH layer, const LayerField& field) {
    // OGR_L_CreateField copies the definition, so this one is still ours to destroy, also when
    // fail throws.
    std::unique_ptr<std::remove_pointer_t<OGRFieldDefnH>, FieldDefnDestroyer> defn(OGR_Fld_Create(field.name, field.type));
    // Feature IDs are unique in the layer: the table says so itself.
    if (std::string(field.name) == "HydroID") OGR_Fld_SetUnique(defn.get(), TRUE);
    if (OGR_L_CreateField(layer, defn.get(), TRUE) != OGRERR_NONE)
        fail(err::GdbIo, std::string("Cannot add the field ") + field.name + " to the gage layer");
}

OGRLayerH createLayer(GDALDatasetH ds, const GageLayerTarget& target) {
    const SrsPtr srs = wgs84();
    // OBJECTID is the feature ID that the GeoPackage hands out itself; HydroID is an ordinary
    // column that writeGageLayer numbers.
    const char* const options[] = {"FID=OBJECTID", "SPATIAL_INDEX=YES", "GEOMETRY_NAME=Shape", nullptr};
    OGRLayerH layer = GDALDatasetCreateLayer(ds, target.layer.c_str(), srs.get(), wkbPoint, const_cast<char**>(options));
    if (!layer) fail(err::GdbBadName, "Cannot create the gage layer " + target.layer);
    for (const LayerField& field : kFields)
        if (wanted(field, target)) addField(layer, field);
    return layer;
}

// An existing layer: a point layer in WGS 84, with the fields it lacks added (not in a dry
// run).
void prepareLayer(OGRLayerH layer, const GageLayerTarget& target) {
    // Flattening strips the Z and M variants, so a layer of 3D points passes as a point layer too.
    const OGRwkbGeometryType type = wkbFlatten(OGR_L_GetGeomType(layer));
    if (type != wkbPoint)
        throw HostError(err::TypeMismatch, "The layer " + target.layer + " of " + target.path +
                                               " is not a point layer; give another --layer name");
    if (!isWgs84(OGR_L_GetSpatialRef(layer)))
        throw HostError(err::TypeMismatch, "The layer " + target.layer + " of " + target.path +
                                               " is not in WGS 84 (EPSG:4326), the service's coordinates; give "
                                               "another --layer name");
    // Columns are matched by name alone; the type of one that is already there is not compared
    // with the table.
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    for (const LayerField& field : kFields)
        if (wanted(field, target) && OGR_FD_GetFieldIndex(defn, field.name) < 0 && !target.dryRun)
            addField(layer, field);
}

// The column indexes by name, -1 for a column the layer lacks; the setters below skip a negative
// index. Build it only after prepareLayer or createLayer, so that it sees the columns they added.
// A name that is not in kFields throws std::out_of_range.
struct Fields {
    std::map<std::string, int> index;
    explicit Fields(OGRLayerH layer) {
        OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
        for (const LayerField& field : kFields) index[field.name] = OGR_FD_GetFieldIndex(defn, field.name);
    }
    int operator[](const char* name) const { return index.at(name); }
};

// The identity of a gage, used both for the rows read and for the locations written. An empty
// agency counts as USGS: a row without an agency and number 123 gets "USGS-123" and so matches a
// location of agency USGS with that number.
std::string keyOf(const std::string& agency, const std::string& number) {
    return (agency.empty() ? std::string("USGS") : agency) + "-" + number;
}

// What is remembered of a row: enough to read it again by its feature ID, and its HydroID, none
// when that column is null.
struct Existing {
    GIntBig fid = 0;
    std::optional<std::int64_t> hydroId;
};

// The whole text must be the number: "12" gives 12, while "12a", " 12", the empty text and a value
// beyond 64 bits give none. A null pointer, which GDAL returns for a metadata item that does not
// exist, gives none too.
std::optional<std::int64_t> parseInteger(const char* text) {
    if (!text) return std::nullopt;
    std::int64_t value = 0;
    const std::string s = text;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Sets a field and tells whether its value changed.
bool setText(OGRFeatureH f, int i, const std::string& value) {
    if (i < 0) return false;
    const bool present = OGR_F_IsFieldSetAndNotNull(f, i);
    if (value.empty()) {
        // OGR tells a field never set from one set to null. Both mean "no value" here, so turning
        // unset into null is not reported as a change; only losing a real value is.
        if (!OGR_F_IsFieldSet(f, i) || present) OGR_F_SetFieldNull(f, i);
        return present;
    }
    if (present && value == OGR_F_GetFieldAsString(f, i)) return false;
    OGR_F_SetFieldString(f, i, value.c_str());
    return true;
}

bool setNumber(OGRFeatureH f, int i, const std::optional<double>& value) {
    if (i < 0) return false;
    const bool present = OGR_F_IsFieldSetAndNotNull(f, i);
    if (!value) {
        if (!present) {
            if (!OGR_F_IsFieldSet(f, i)) OGR_F_SetFieldNull(f, i);
            return false;
        }
        OGR_F_SetFieldNull(f, i);
        return true;
    }
    // The comparison is exact on purpose: the column keeps the double as it was written, so an
    // unchanged value compares equal and the gage can be reported as kept.
    if (present && OGR_F_GetFieldAsDouble(f, i) == *value) return false;
    OGR_F_SetFieldDouble(f, i, *value);
    return true;
}

// A day "YYYY-MM-DD"; a location without one leaves the field as it is (a run without
// --parameter does not clear the series of an earlier one).
bool setDay(OGRFeatureH f, int i, const std::optional<std::string>& day) {
    // The length check keeps the fixed offsets below inside the text: "2020-03-15" gives 2020 from
    // offset 0, 3 from offset 5 and 15 from offset 8.
    if (i < 0 || !day || day->size() != 10) return false;
    int y = 0, m = 0, d = 0;
    std::from_chars(day->data(), day->data() + 4, y);
    std::from_chars(day->data() + 5, day->data() + 7, m);
    std::from_chars(day->data() + 8, day->data() + 10, d);
    // Only year, month and day are compared; a time of day in the stored value does not count as a
    // difference.
    if (OGR_F_IsFieldSetAndNotNull(f, i)) {
        int oy = 0, om = 0, od = 0, hh = 0, mm = 0, tz = 0;
        float ss = 0;
        if (OGR_F_GetFieldAsDateTimeEx(f, i, &oy, &om, &od, &hh, &mm, &ss, &tz) && oy == y && om == m && od == d)
            return false;
    }
    OGR_F_SetFieldDateTime(f, i, y, m, d, 0, 0, 0, 0);
    return true;
}

// Compares the coordinates exactly and leaves an equal point alone. A missing geometry, another
// type or a moved point is replaced.
bool setPoint(OGRFeatureH f, double x, double y) {
    if (OGRGeometryH g = OGR_F_GetGeometryRef(f); g && wkbFlatten(OGR_G_GetGeometryType(g)) == wkbPoint &&
                                                  OGR_G_GetPointCount(g) == 1 && OGR_G_GetX(g, 0) == x &&
                                                  OGR_G_GetY(g, 0) == y)
        return false;
    OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
    OGR_G_SetPoint_2D(point, 0, x, y);
    // The feature takes ownership of the point, so it must not be destroyed here.
    OGR_F_SetGeometryDirectly(f, point);
    return true;
}

// Every field but HydroID from the location; whether any changed.
bool setLocation(OGRFeatureH f, const Fields& fields, const MonitoringLocation& l) {
    // Collected with |= and not with ||, which would stop at the first change and leave the
    // remaining fields unwritten.
    bool changed = false;
    changed |= setText(f, fields["HydroCode"], l.number);
    changed |= setText(f, fields["AgencyCode"], l.agencyCode);
    changed |= setText(f, fields["Name"], l.name);
    // The code stands in when the location has no site type text.
    changed |= setText(f, fields["SiteType"], l.siteType.empty() ? l.siteTypeCode : l.siteType);
    changed |= setText(f, fields["HUC"], l.huc);
    changed |= setText(f, fields["State"], l.state);
    changed |= setText(f, fields["County"], l.county);
    changed |= setNumber(f, fields["DrainageArea"], l.drainageArea);
    changed |= setNumber(f, fields["Altitude"], l.altitude);
    changed |= setDay(f, fields["SeriesBegin"], l.seriesBegin);
    changed |= setDay(f, fields["SeriesEnd"], l.seriesEnd);
    changed |= setPoint(f, l.longitude, l.latitude);
    return changed;
}

// The transaction of the write: rolled back unless committed.
class Transaction {
public:
    explicit Transaction(GDALDatasetH ds) : ds_(ds) {
        // When this throws, the destructor does not run, so nothing that never began is rolled
        // back.
        if (GDALDatasetStartTransaction(ds_, FALSE) != OGRERR_NONE) fail(err::GdbLocked, "Cannot start writing the GeoPackage");
    }
    ~Transaction() {
        if (open_) GDALDatasetRollbackTransaction(ds_);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        // Cleared before the commit, so that a failed commit, which throws, is not followed by a
        // rollback from the destructor.
        open_ = false;
        if (GDALDatasetCommitTransaction(ds_) != OGRERR_NONE) fail(err::GdbIo, "Cannot commit the gage layer");
    }

private:
    GDALDatasetH ds_;
    bool open_ = true;
};

}  // namespace

const char* gageChangeName(GageChange change) {
    switch (change) {
        case GageChange::Added: return "added";
        case GageChange::Updated: return "updated";
        case GageChange::Kept: return "kept";
    }
    // Reached only by a value outside the cases above.
    return "kept";
}

// Opens the file and the layer, reads which gages the layer holds, then adds or updates one row
// per location inside a transaction and at last stores the next HydroID. A dry run takes the same
// path through matching and numbering but changes only features in memory. Failures throw
// HostError.
GageLayerWrite writeGageLayer(const GageLayerTarget& target, const std::vector<MonitoringLocation>& locations) {
    GageLayerWrite result;
    // Forgets errors of earlier GDAL work, which fail would otherwise quote as the cause.
    CPLErrorReset();
    DatasetPtr ds = openOrCreate(target.path, target.dryRun, result.createdFile);
    QuietErrors quiet;

    // There is no dataset only in a dry run on a file that does not exist yet; that counts as a
    // missing layer.
    OGRLayerH layer = ds ? GDALDatasetGetLayerByName(ds.get(), target.layer.c_str()) : nullptr;
    if (layer) {
        prepareLayer(layer, target);
    } else {
        result.createdLayer = true;
        if (target.dryRun) {
            // Every location would be new, with the HydroIDs from 1.
            std::int64_t next = 1;
            for (const MonitoringLocation& l : locations)
                result.entries.push_back({l.id, next++, GageChange::Added});
            result.added = static_cast<std::int64_t>(locations.size());
            result.featuresInLayer = result.added;
            return result;
        }
        layer = createLayer(ds.get(), target);
    }
    const Fields fields(layer);
    // Matching needs HydroCode and numbering needs HydroID. A dry run adds no columns, so a layer
    // that lacks either one ends here.
    if (fields["HydroID"] < 0 || fields["HydroCode"] < 0)
        fail(err::GdbFieldNotFound, "The gage layer " + target.layer + " has no HydroID or HydroCode field");

    // What the layer holds: by agency and site number, with its HydroID.
    std::map<std::string, Existing> existing;
    // The next number is the largest of 1, the stored mark and the highest HydroID found plus one.
    // With a mark of 8 and 5 as the highest ID left, it is 8, since 6 and 7 were given before;
    // without a mark it would be 6.
    std::int64_t nextHydroId = 1;
    if (auto mark = parseInteger(GDALGetMetadataItem(layer, kNextHydroIdItem, nullptr)))
        nextHydroId = std::max<std::int64_t>(nextHydroId, *mark);
    OGR_L_ResetReading(layer);
    // Each feature is owned by the loop condition and freed before the next one is read.
    while (FeaturePtr f{OGR_L_GetNextFeature(layer)}) {
        Existing e{OGR_F_GetFID(f.get()), std::nullopt};
        if (OGR_F_IsFieldSetAndNotNull(f.get(), fields["HydroID"])) {
            e.hydroId = OGR_F_GetFieldAsInteger64(f.get(), fields["HydroID"]);
            nextHydroId = std::max(nextHydroId, *e.hydroId + 1);
        }
        const int agency = fields["AgencyCode"];
        const std::string agencyText =
            agency >= 0 && OGR_F_IsFieldSetAndNotNull(f.get(), agency) ? OGR_F_GetFieldAsString(f.get(), agency) : "";
        // A row without a site number cannot be matched, yet its HydroID has already been counted
        // above. When two rows share a key, emplace keeps the first, and that is the one updated.
        if (OGR_F_IsFieldSetAndNotNull(f.get(), fields["HydroCode"]))
            existing.emplace(keyOf(agencyText, OGR_F_GetFieldAsString(f.get(), fields["HydroCode"])), e);
    }

    // Declared after ds, so on an exception it rolls back while the dataset is still open.
    std::optional<Transaction> transaction;
    if (!target.dryRun) transaction.emplace(ds.get());
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    for (const MonitoringLocation& l : locations) {
        GageLayerWrite::Entry entry{l.id, 0, GageChange::Kept};
        const std::string key = keyOf(l.agencyCode, l.number);
        if (auto it = existing.find(key); it != existing.end()) {
            FeaturePtr f{OGR_L_GetFeature(layer, it->second.fid)};
            if (!f) fail(err::GdbIo, "Cannot read the gage " + l.id + " of the layer");
            bool changed = setLocation(f.get(), fields, l);
            // A matched row without a HydroID gets the next one. It goes into the map as well, so
            // that the same gage later in the list gets the same number and not another.
            if (!it->second.hydroId) {
                it->second.hydroId = nextHydroId++;
                OGR_F_SetFieldInteger64(f.get(), fields["HydroID"], *it->second.hydroId);
                changed = true;
            }
            entry.hydroId = *it->second.hydroId;
            if (changed) {
                // In a dry run only the copy in memory was changed; the gage still counts as
                // updated.
                if (!target.dryRun && OGR_L_SetFeature(layer, f.get()) != OGRERR_NONE)
                    fail(err::GdbIo, "Cannot update the gage " + l.id);
                entry.change = GageChange::Updated;
                ++result.updated;
            } else {
                ++result.kept;
            }
        } else {
            // Counts on in a dry run too, so that its entries show distinct prospective numbers.
            entry.hydroId = nextHydroId++;
            GIntBig fid = OGRNullFID;
            if (!target.dryRun) {
                FeaturePtr f{OGR_F_Create(defn)};
                setLocation(f.get(), fields, l);
                OGR_F_SetFieldInteger64(f.get(), fields["HydroID"], entry.hydroId);
                if (OGR_L_CreateFeature(layer, f.get()) != OGRERR_NONE) fail(err::GdbIo, "Cannot add the gage " + l.id);
                // OGR_L_CreateFeature puts the new row's ID into the feature; the map keeps it so
                // that a repeat of the location can read the row back.
                fid = OGR_F_GetFID(f.get());
            }
            // The same location twice in one answer is one gage.
            existing.emplace(key, Existing{fid, entry.hydroId});
            entry.change = GageChange::Added;
            ++result.added;
        }
        result.entries.push_back(std::move(entry));
    }
    // A dry run inserted nothing, so its additions are put on top: 10 rows and 3 new gages give
    // 13. A real run counts again after the commit.
    result.featuresInLayer = OGR_L_GetFeatureCount(layer, TRUE) + (target.dryRun ? result.added : 0);
    if (target.dryRun) return result;
    transaction->commit();
    // Written only after the commit, so a run that was rolled back leaves the earlier mark in
    // place.
    const std::string mark = std::to_string(nextHydroId);
    if (GDALSetMetadataItem(layer, kNextHydroIdItem, mark.c_str(), nullptr) != CE_None)
        fail(err::GdbIo, "Cannot keep the next HydroID in the gage layer's metadata");
    result.featuresInLayer = OGR_L_GetFeatureCount(layer, TRUE);
    // Closing through ds gives no result to test. With the error state cleared first, a failure
    // found afterwards can only come from the close.
    CPLErrorReset();
    ds.reset();  // closing writes the metadata
    if (CPLGetLastErrorType() == CE_Failure) fail(err::GdbIo, "Cannot close the GeoPackage " + target.path);
    return result;
}

}  // namespace durv::platform::gdal
