// Small vector data sources for the tests, written with GDAL into a temporary folder.
#pragma once

#include <string>
#include <vector>

namespace durv::test {

struct SampleFeature {
    std::string siteNo;
    int featureId;
};

// A GeoPackage with a point layer "Gages" (site_no text, FeatureID integer), a line layer
// "Rivers" and a table without geometry "Notes"; returns its path.
std::string writeSampleGeoPackage(const std::string& path, const std::vector<SampleFeature>& gages);

}  // namespace durv::test
