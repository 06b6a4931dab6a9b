// Owners of GDAL/OGR handles and a scope that keeps GDAL's messages from reaching users
// where a failure or a warning is expected (the ".mdb" extension warning among them).
#pragma once

#include <gdal.h>
#include <ogr_api.h>

#include <memory>
#include <string>
#include <vector>

namespace durv::platform::gdal {

struct DatasetCloser {
    void operator()(GDALDatasetH ds) const noexcept { GDALClose(ds); }
};
struct FeatureDestroyer {
    void operator()(OGRFeatureH f) const noexcept { OGR_F_Destroy(f); }
};
using DatasetPtr = std::unique_ptr<void, DatasetCloser>;
using FeaturePtr = std::unique_ptr<std::remove_pointer_t<OGRFeatureH>, FeatureDestroyer>;

// While alive, GDAL's error handler is quiet; the last error message stays readable.
class QuietErrors {
public:
    QuietErrors() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~QuietErrors() { CPLPopErrorHandler(); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
};

// Opens a vector data source read-only, quietly, with the open options set for the process;
// nullptr when GDAL cannot open it.
DatasetPtr openVector(const std::string& path);

// GDAL open options ("NAME=VALUE", as ogrinfo -oo takes them) for every vector data source
// opened after the call, such as X_POSSIBLE_NAMES=lon for a CSV of points. A driver ignores
// the options it does not know. Returns the options set before.
std::vector<std::string> setVectorOpenOptions(std::vector<std::string> options);

// Whether GDAL sees a file or folder at the path; virtual paths (/vsizip/…) included.
bool sourceExists(const std::string& path);

}  // namespace durv::platform::gdal
