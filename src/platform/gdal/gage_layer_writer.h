// The gage layer a run starts from, written from the service's monitoring locations through
// GDAL's GeoPackage driver: a point layer in WGS 84 with a spatial index, whose names are the
// ones the gage layer dialog prefers (layer MonitoringPoint, site numbers in HydroCode,
// feature IDs in HydroID), so that a run on it needs no layer or field option.
//
// Writing again into the same layer keeps what is there: a location already present (by
// agency and site number) keeps its HydroID, which time series rows refer to, and gets its
// other fields brought up to date; new ones are added with a HydroID never given before (the
// layer keeps the next one in its metadata, so a deleted gage's HydroID is not given again);
// nothing is removed. The file is left in SQLite's write-ahead log mode, so that a run can read
// its gages from it while it writes its time series table into the same file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gis/monitoring_location.h"

namespace durv::platform::gdal {

inline constexpr const char* kDefaultGageLayerName = "MonitoringPoint";

struct GageLayerTarget {
    std::string path;  // a GeoPackage, new or existing (PATH.gpkg, or DURV's PATH.mdb)
    std::string layer = kDefaultGageLayerName;
    bool withSeries = false;  // the layer gets the SeriesBegin and SeriesEnd date fields
    bool dryRun = false;      // say what would change, and change nothing on disk
};

enum class GageChange { Added, Updated, Kept };
const char* gageChangeName(GageChange change);  // "added", "updated", "kept"

struct GageLayerWrite {
    struct Entry {
        std::string id;  // "USGS-01646500"
        std::int64_t hydroId = 0;
        GageChange change = GageChange::Kept;
    };
    std::vector<Entry> entries;  // in the order of the locations given
    std::int64_t added = 0, updated = 0, kept = 0;
    bool createdFile = false, createdLayer = false;
    std::int64_t featuresInLayer = 0;
};

// Writes the locations into the layer in one transaction (a failure leaves the layer as it
// was); a dry run opens the file read-only and only compares. Throws HostError: a file that is not a GeoPackage, a layer of that name that is not a
// point layer in WGS 84, a file that cannot be written.
GageLayerWrite writeGageLayer(const GageLayerTarget& target, const std::vector<MonitoringLocation>& locations);

}  // namespace durv::platform::gdal
