// Opening vector data sources with GDAL.
#include "platform/gdal/ogr_handles.h"

#include <cpl_vsi.h>

#include <utility>

namespace durv::platform::gdal {

namespace {
// Opens vector data sources and probes paths through GDAL with its error messages held back, using
// one option list for the whole process that a call swaps out and every later open reads afresh.
std::vector<std::string>& openOptions() {
    static std::vector<std::string> options;
    return options;
}
}  // namespace

DatasetPtr openVector(const std::string& path) {
    QuietErrors quiet;
    std::vector<const char*> options;
    for (const std::string& o : openOptions()) options.push_back(o.c_str());
    // GDALOpenEx finds the end of the options by this null pointer, so it is added even when no
    // options are set.
    options.push_back(nullptr);
    return DatasetPtr(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, options.data(), nullptr));
}

std::vector<std::string> setVectorOpenOptions(std::vector<std::string> options) {
    return std::exchange(openOptions(), std::move(options));
}

bool sourceExists(const std::string& path) {
    QuietErrors quiet;
    VSIStatBufL stat;
    return VSIStatExL(path.c_str(), &stat, VSI_STAT_EXISTS_FLAG) == 0;
}

}  // namespace durv::platform::gdal
