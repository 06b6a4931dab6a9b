"""The collections monitoring-locations and time-series-metadata: the service's monitoring
locations as point features, and the daily series each location has.

monitoring-locations: the sample's Potomac gages, a few other sites (wells, a spring, a lake)
among them, stream gages elsewhere (James River, Kansas) and, on request, any number of
synthetic stream gages on a grid. Properties as the real service names them: id
("USGS-01646500"), agency_code, monitoring_location_number, monitoring_location_name,
site_type_code / site_type ("ST", "Stream"), state_name, county_name, hydrologic_unit_code (12
digits), drainage_area (square miles), altitude (feet). Filters: bbox=XMIN,YMIN,XMAX,YMAX (WGS
84; a point on an edge is inside), hydrologic_unit_code (the location's code starts with the
one given, so an 8-digit unit finds its 12-digit ones) and the queryables (equal values):
id, agency_code, monitoring_location_number, site_type_code, state_name, county_name.

time-series-metadata: the daily series of each fixture page (those daily_series.py makes
from it: discharge, gage height and water temperature, mean, maximum and minimum; a site
"0199..." has discharge only), from its first to its last day (begin, end), with the
parameter's name and unit; a fixture page of a site that is not a known location gets a point
of its own. Filters: bbox and the
queryables monitoring_location_id, parameter_code, statistic_id, computation_period_identifier.

Control (POST /_control/locations, form body; /_control/reset goes back to the default):
  synthetic=<n>      n synthetic stream gages "USGS-9000000001"... on a grid of 0.01 degrees
                     from (-99.5, 38.0), in Kansas, HUC 102600080101
  ignore=<names>     the server ignores these filters (a comma list: bbox,
                     hydrologic_unit_code), as a server that does not implement them
                     answers; /_control/features ignore=site_type,state,parameter,... does the
                     same for the queryables
  broken=<kinds>     also answer, whatever the filters, a location without a geometry
                     ("nogeometry"), one without an id ("noid"), one whose geometry is not a
                     point ("line")
"""

import threading

from features_collection import BadRequest, Collection
from daily_series import SERIES, offered
from fixture_pages import SITE_RE, date_of

FILTERS = {"bbox", "hydrologic_unit_code"}
BROKEN = {"nogeometry", "noid", "line"}

SITE_TYPES = {"ST": "Stream", "GW": "Well", "SP": "Spring", "LK": "Lake, Reservoir, Impoundment"}

# number, name, site type, state, county, HUC, latitude, longitude, drainage area, altitude.
# The Potomac gages are the sample's (sample/make_sample.py), the others made up.
SITES = [
    ("01646500", "Potomac River near Washington DC Little Falls", "ST", "Maryland", "Montgomery County",
     "020700081004", 38.9497, -77.1276, 11560, 37.2),
    ("01638500", "Potomac River at Point of Rocks MD", "ST", "Maryland", "Frederick County",
     "020700080203", 39.2737, -77.5431, 9651, 201.6),
    ("01636500", "Shenandoah River at Millville WV", "ST", "West Virginia", "Jefferson County",
     "020700070907", 39.2818, -77.7897, 3040, 273.7),
    ("01631000", "South Fork Shenandoah River at Front Royal VA", "ST", "Virginia", "Warren County",
     "020700050706", 38.9140, -78.2111, 1642, 466.0),
    ("01634000", "North Fork Shenandoah River near Strasburg VA", "ST", "Virginia", "Shenandoah County",
     "020700060806", 38.9768, -78.3364, 768, 520.0),
    ("01613000", "Potomac River at Hancock MD", "ST", "Maryland", "Washington County",
     "020700040203", 39.6970, -78.1775, 4073, 401.0),
    ("01610000", "Potomac River at Paw Paw WV", "ST", "West Virginia", "Morgan County",
     "020700030504", 39.5390, -78.4564, 3109, 520.0),
    ("01608500", "South Branch Potomac River near Springfield WV", "ST", "West Virginia", "Hampshire County",
     "020700010906", 39.4468, -78.6544, 1461, 564.0),
    ("01619500", "Antietam Creek near Sharpsburg MD", "ST", "Maryland", "Washington County",
     "020700040906", 39.4498, -77.7305, 281, 310.0),
    ("01643000", "Monocacy River at Jug Bridge near Frederick MD", "ST", "Maryland", "Frederick County",
     "020700090402", 39.4029, -77.3658, 817, 247.0),
    ("01644000", "Goose Creek near Leesburg VA", "ST", "Virginia", "Loudoun County",
     "020700080501", 39.0198, -77.5769, 332, 215.0),
    ("01645000", "Seneca Creek at Dawsonville MD", "ST", "Maryland", "Montgomery County",
     "020700080603", 39.1284, -77.3369, 101, 214.0),
    ("016345000", "Test Creek at Test Ford VA", "ST", "Virginia", "Frederick County",
     "020700060904", 39.0500, -78.2000, 12.5, 690.0),
    # Other kinds of site among the gages.
    ("391530077350001", "MD-FR Cg 12 well", "GW", "Maryland", "Frederick County",
     "020700090301", 39.2584, -77.5836, None, 420.0),
    ("390805077432201", "Big Spring near Lovettsville VA", "SP", "Virginia", "Loudoun County",
     "020700080502", 39.1347, -77.7228, None, 510.0),
    ("01636690", "Lake Frederick near Front Royal VA", "LK", "Virginia", "Frederick County",
     "020700070101", 39.0565, -78.1480, 3.1, 615.0),
    ("01638480", "Catoctin Creek well near Taylorstown VA", "GW", "Virginia", "Loudoun County",
     "020700080204", 39.2556, -77.5769, None, 250.0),
    # Stream gages elsewhere.
    ("02035000", "James River at Cartersville VA", "ST", "Virginia", "Cumberland County",
     "020802050101", 37.6710, -78.0861, 6252, 160.0),
    ("02037500", "James River near Richmond VA", "ST", "Virginia", "Henrico County",
     "020802060401", 37.5632, -77.5469, 6758, 100.0),
    ("06887500", "Kansas River at Wamego KS", "ST", "Kansas", "Pottawatomie County",
     "102701010203", 39.1983, -96.3064, 55280, 955.0),
]


def location_feature(number, name, site_type, state, county, huc, lat, lon, area, altitude):
    return {
        "type": "Feature",
        "id": f"USGS-{number}",
        "geometry": {"type": "Point", "coordinates": [lon, lat]},
        "properties": {
            "id": f"USGS-{number}",
            "agency_code": "USGS",
            "agency_name": "U.S. Geological Survey",
            "monitoring_location_number": number,
            "monitoring_location_name": name,
            "site_type_code": site_type,
            "site_type": SITE_TYPES[site_type],
            "state_name": state,
            "county_name": county,
            "hydrologic_unit_code": huc,
            "drainage_area": area,
            "altitude": altitude,
        },
    }


def synthetic_features(count):
    features = []
    for i in range(count):
        number = f"9{i + 1:09d}"
        lon, lat = round(-99.5 + (i % 200) * 0.01, 6), round(38.0 + (i // 200) * 0.01, 6)
        features.append(location_feature(number, f"Synthetic Creek {i + 1} near Nowhere KS", "ST", "Kansas",
                                         "Ellis County", "102600080101", lat, lon, 10.0 + i % 90, 2000.0))
    return features


def broken_features(kinds):
    base = location_feature("01699990", "Broken Creek", "ST", "Maryland", "Frederick County", "020700080101",
                            39.3, -77.5, 1.0, 300.0)
    out = []
    if "nogeometry" in kinds:
        f = dict(base, geometry=None, id="USGS-01699991")
        f["properties"] = dict(base["properties"], id="USGS-01699991", monitoring_location_number="01699991")
        out.append(f)
    if "noid" in kinds:
        f = {k: v for k, v in base.items() if k != "id"}
        f["properties"] = {k: v for k, v in base["properties"].items() if k != "id"}
        out.append(f)
    if "line" in kinds:
        f = dict(base, id="USGS-01699993",
                 geometry={"type": "LineString", "coordinates": [[-77.5, 39.3], [-77.4, 39.4]]})
        f["properties"] = dict(base["properties"], id="USGS-01699993", monitoring_location_number="01699993")
        out.append(f)
    return out


def parse_bbox(text):
    parts = text.split(",")
    if len(parts) != 4:
        raise BadRequest("Invalid bbox: give four numbers XMIN,YMIN,XMAX,YMAX.")
    try:
        xmin, ymin, xmax, ymax = (float(p) for p in parts)
    except ValueError:
        raise BadRequest("Invalid bbox: give four numbers XMIN,YMIN,XMAX,YMAX.")
    if xmin > xmax or ymin > ymax:
        raise BadRequest("Invalid bbox: each minimum must not exceed its maximum.")
    return xmin, ymin, xmax, ymax


def in_bbox(feature, box):
    geometry = feature.get("geometry") or {}
    if geometry.get("type") != "Point":
        return False
    x, y = geometry["coordinates"][:2]
    return box[0] <= x <= box[2] and box[1] <= y <= box[3]




class Switches:
    """What /_control/locations sets; shared by the handler threads."""

    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.synthetic, self.ignored, self.broken = 0, set(), set()

    def set(self, form):
        """Applies a control body; the error text, or None."""
        try:
            synthetic = int(form.get("synthetic", ["-1"])[0])
        except ValueError:
            return "synthetic takes a number"
        ignored = {n for n in form.get("ignore", [""])[0].split(",") if n}
        broken = {n for n in form.get("broken", [""])[0].split(",") if n}
        if ignored - FILTERS:
            return f"unknown filters: {','.join(sorted(ignored - FILTERS))}"
        if broken - BROKEN:
            return f"unknown kinds: {','.join(sorted(broken - BROKEN))}"
        if synthetic > 200000:
            return "synthetic takes 0 to 200000"
        with self.lock:
            if synthetic >= 0:
                self.synthetic = synthetic
            if "ignore" in form:
                self.ignored = ignored
            if "broken" in form:
                self.broken = broken
        return None

    def wanted(self, request, name):
        """The filter's value, None when not asked or ignored."""
        with self.lock:
            ignored = name in self.ignored
        value = request.get(name, None)
        return None if ignored or value is None else value


SWITCHES = Switches()


def control(path, form):
    """(status, text) for the control endpoint of these collections, else None."""
    if path != "/_control/locations":
        return None
    problem = SWITCHES.set(form)
    return (400, problem + "\n") if problem else (200, "ok\n")


def reset():
    SWITCHES.reset()


def within_box(features, request):
    box = SWITCHES.wanted(request, "bbox")
    if box is None:
        return features
    box = parse_bbox(box)
    return [f for f in features if in_bbox(f, box)]


def strings(names):
    return {name: {"title": name, "type": "string"} for name in names}


def bbox_extent(features):
    xs = [f["geometry"]["coordinates"][0] for f in features]
    ys = [f["geometry"]["coordinates"][1] for f in features]
    return {"spatial": {"bbox": [[min(xs), min(ys), max(xs), max(ys)]],
                        "crs": "http://www.opengis.net/def/crs/OGC/1.3/CRS84"}}


class MonitoringLocations(Collection):
    id = "monitoring-locations"
    title = "Monitoring locations"
    description = "Where the service's data are collected: stream gages, wells, springs, lakes."
    time_property = None

    def queryables(self):
        return strings(["id", "agency_code", "monitoring_location_number", "site_type_code", "state_name",
                        "county_name"])

    def extent(self, state):
        return bbox_extent([location_feature(*site) for site in SITES])

    def select(self, request):
        with SWITCHES.lock:
            synthetic, broken = SWITCHES.synthetic, set(SWITCHES.broken)
        features = within_box([location_feature(*site) for site in SITES] + synthetic_features(synthetic), request)
        if (huc := SWITCHES.wanted(request, "hydrologic_unit_code")) is not None:
            features = [f for f in features if f["properties"]["hydrologic_unit_code"].startswith(huc)]
        # The broken ones pass every filter the service applies.
        extra = broken_features(broken)
        for feature in extra:
            feature["properties"].update({k: v for k, v in request.applied.items()})
        return features + extra


class TimeSeriesMetadata(Collection):
    id = "time-series-metadata"
    title = "Time series metadata"
    description = "The series each monitoring location has: parameter, statistic, first and last time."
    time_property = None

    def queryables(self):
        return strings(["monitoring_location_id", "parameter_code", "statistic_id", "computation_period_identifier"])

    def select(self, request):
        out = []
        known = {site[0]: site for site in SITES}
        wanted = request.applied.get("monitoring_location_id")
        numbers = [site[0] for site in SITES] + sorted(
            path.stem for path in request.state.fixtures.glob("*.rdb") if path.stem not in known)
        for number in numbers:
            if wanted is not None and wanted != f"USGS-{number}":
                continue
            page = request.state.page(number) if SITE_RE.match(number) else None
            if page is None or not page.data:
                continue
            days = sorted(day for day in map(date_of, page.data) if day)
            geometry = (location_feature(*known[number])["geometry"] if number in known
                        else {"type": "Point", "coordinates": [-77.5, 39.2]})
            for parameter, statistic in offered(number):
                name, _, unit = SERIES[(parameter, statistic)]
                ident = f"USGS-{number}-{parameter}-{statistic}"
                out.append({
                    "type": "Feature",
                    "id": ident,
                    "geometry": geometry,
                    "properties": {
                        "id": ident,
                        "monitoring_location_id": f"USGS-{number}",
                        "parameter_code": parameter,
                        "parameter_name": name,
                        "statistic_id": statistic,
                        "computation_period_identifier": "Daily",
                        "unit_of_measure": unit,
                        "begin": f"{days[0]}T00:00:00+00:00",
                        "end": f"{days[-1]}T00:00:00+00:00",
                    },
                })
        return within_box(out, request)


COLLECTIONS = [MonitoringLocations(), TimeSeriesMetadata()]
