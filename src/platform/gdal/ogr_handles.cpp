// Opening vector data sources with GDAL.
#include "platform/gdal/ogr_handles.h"

namespace durv::platform::gdal {

DatasetPtr openVector(const std::string& path) {
    QuietErrors quiet;
    return DatasetPtr(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

}  // namespace durv::platform::gdal
