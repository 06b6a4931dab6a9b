// The service's monitoring locations for an area, as the gage finder asks for them: the
// request of the collection "monitoring-locations" (by bounding box, hydrologic unit or state,
// and site type) and of the daily series a location has ("time-series-metadata"), and the
// checks of every page that comes back. A server that ignored a filter must not fill a gage
// layer with other locations: each location is checked against the filters again, and one
// without a point or an identifier is skipped and counted.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gis/monitoring_location.h"

namespace durv {

// Where to look: exactly one of the three.
struct LocationArea {
    std::optional<std::array<double, 4>> bbox;  // xmin, ymin, xmax, ymax in WGS 84 degrees
    std::string huc;                            // a hydrologic unit code: 2 to 12 digits
    std::string state;                          // a state's name as the service writes it
};

struct LocationQuery {
    LocationArea area;
    std::string siteTypeCode;  // "ST"; empty: every type
    // The daily series a location must have; empty: none asked.
    std::string parameterCode, statisticId;
    // The period that series must have data in ("YYYY-MM-DD"); empty: any.
    std::string from, to;
};

// The site type codes of --site-type's names ("stream" gives "ST"); an upper-case code of two
// to five letters is taken as it is; "any" gives the empty text. Throws HostError (5) naming
// the names for anything else.
std::string siteTypeCode(std::string_view name);
// The names siteTypeCode takes, for --help and messages.
std::string siteTypeNames();

// Checks a bounding box ("XMIN,YMIN,XMAX,YMAX") in WGS 84 degrees; throws HostError (5)
// saying what is wrong.
std::array<double, 4> parseBoundingBox(std::string_view text);

inline constexpr int kLocationsPageLimit = 1000;
// The first page of the locations the query asks for; every value percent-encoded.
std::string monitoringLocationsUrl(std::string_view root, const LocationQuery& query, int limit = kLocationsPageLimit);
// The first page of the daily series of the parameter and statistic asked for within the box.
std::string seriesMetadataUrl(std::string_view root, const LocationQuery& query, const std::array<double, 4>& box,
                              int limit = kLocationsPageLimit);

// What the checks left out of the locations the service sent.
struct LocationsSkipped {
    std::int64_t noGeometry = 0;     // no geometry, not a point, or coordinates that cannot be
    std::int64_t noId = 0;           // no identifier ("AGENCY-NUMBER")
    std::int64_t outsideArea = 0;    // outside the box, in another unit or state
    std::int64_t otherSiteType = 0;  // another site type than asked
    std::int64_t duplicate = 0;      // a location sent twice
    std::int64_t noSeries = 0;       // without the series asked for (or without data in the period)
    std::int64_t total() const { return noGeometry + noId + outsideArea + otherSiteType + duplicate + noSeries; }
};

// The locations' pages.
class LocationPages {
public:
    LocationPages(LocationQuery query, std::string firstUrl);
    // Takes the text of the page last fetched: the URL of the next page, or the empty text
    // after the last. Throws HostError (13) when the page is not a feature collection or its
    // next links loop.
    std::string addPage(std::string_view text);

    const std::vector<MonitoringLocation>& locations() const { return locations_; }
    const LocationsSkipped& skipped() const { return skipped_; }
    int pages() const { return pages_; }
    // The locations the service says match, when it says.
    std::optional<std::int64_t> numberMatched() const { return matched_; }

private:
    LocationQuery query_;
    std::string current_;
    std::set<std::string> visited_;
    std::set<std::string> ids_;
    std::vector<MonitoringLocation> locations_;
    LocationsSkipped skipped_;
    std::optional<std::int64_t> matched_;
    int pages_ = 0;
};

// The first and last day of a location's series.
struct SeriesSpan {
    std::string begin, end;  // "YYYY-MM-DD"
};

// The series' pages: per location identifier, the span of its series of the parameter and
// statistic asked for (a series of another one, a server that ignored those filters, is left
// out).
class SeriesPages {
public:
    SeriesPages(std::string parameterCode, std::string statisticId, std::string firstUrl);
    std::string addPage(std::string_view text);
    const std::map<std::string, SeriesSpan>& series() const { return series_; }
    int pages() const { return pages_; }

private:
    std::string parameter_, statistic_;
    std::string current_;
    std::set<std::string> visited_;
    std::map<std::string, SeriesSpan> series_;
    int pages_ = 0;
};

// Keeps the locations that have a series in `series` (with data in the period, when the
// query gives one), with its first and last day; counts the others as skipped.
void keepLocationsWithSeries(std::vector<MonitoringLocation>& locations, const std::map<std::string, SeriesSpan>& series,
                             const LocationQuery& query, LocationsSkipped& skipped);

// The smallest box around the locations, for the series request; none without locations.
std::optional<std::array<double, 4>> boundingBoxOf(const std::vector<MonitoringLocation>& locations);

}  // namespace durv
