// A monitoring location of the data service as a gage of a gage layer: where it is (WGS 84)
// and what the service says of it. The finder fills it from the service's answers; the gage
// layer writer stores it as one point feature.
#pragma once

#include <optional>
#include <string>

namespace durv {

struct MonitoringLocation {
    std::string id;          // the service's identifier: "USGS-01646500"
    std::string agencyCode;  // "USGS"
    std::string number;      // the site number as the run sends it: "01646500"
    std::string name;
    std::string siteTypeCode;  // "ST"
    std::string siteType;      // "Stream"
    std::string huc;           // the hydrologic unit code (up to 12 digits)
    std::string state, county;
    std::optional<double> drainageArea;  // square miles
    std::optional<double> altitude;      // feet
    double longitude = 0, latitude = 0;
    // The first and last day ("YYYY-MM-DD") of the daily series asked for, when one was.
    std::optional<std::string> seriesBegin, seriesEnd;
};

}  // namespace durv
