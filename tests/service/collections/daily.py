"""The daily collection: one feature per day of each series of a gage's record, from the
fixture pages: the daily mean of discharge (parameter 00060, statistic 00003) as the page
has it, and beside it the series daily_series.py computes from it (the day's maximum and
minimum discharge, gage height and water temperature), so that a filter on parameter or
statistic left out shows. The features of a site come in the order of a
record id that is not the day's (a fixed shuffle per site), the mean of discharge first. A
value that is not a number becomes null with its text as the qualifier ("Ice" gives
["ICE"]); a code with "P" is Provisional, else Approved. An unknown site matches nothing;
a request without a site gets every site's features; a list of sites gets theirs, site after
site in the order of the list."""

import random

from daily_series import SERIES, offered, value
from features_api import CRS84, Collection
from fixture_pages import NUMBER_RE, SITE_RE, date_of


def series_features(site, lines, unit, parameter, statistic):
    """The features of one series of a site from its data lines, in day order."""
    features = []
    for line in lines:
        cols = line.split("\t") + ["", "", "", "", ""]
        day, text, code = cols[2], value(parameter, statistic, cols[2], cols[3].strip()), cols[4]
        numeric = bool(NUMBER_RE.match(text))
        qualifiers = [] if numeric or not text else [text.upper()]
        qualifiers += [q.upper() for q in code.split(":") if q and q not in ("A", "P")]
        features.append({
            "type": "Feature",
            "id": "",
            "geometry": {"type": "Point", "coordinates": [-77.5, 39.2]},
            "properties": {
                "time": day,
                "value": text if numeric else None,
                "unit_of_measure": unit or SERIES[(parameter, statistic)][2],
                "approval_status": "Provisional" if code.startswith("P") else "Approved",
                "qualifier": qualifiers or None,
                "monitoring_location_id": f"USGS-{site}",
                "parameter_code": parameter,
                "statistic_id": statistic,
                "time_series_id": f"ts-{site}-{parameter}-{statistic}",
                "last_modified": "2026-01-01T00:00:00+00:00",
            },
        })
    return features


def site_features(site, lines, unit, series=tuple(SERIES)):
    """The features of a site's data lines, in the order of their record id."""
    features = []
    for parameter, statistic in series:
        some = series_features(site, lines, unit, parameter, statistic)
        if (parameter, statistic) == ("00060", "00003"):
            random.Random(site).shuffle(some)
            for i, feature in enumerate(some):
                feature["id"] = f"{i:08d}-{site}"
        else:
            for i, feature in enumerate(some):
                feature["id"] = f"{i:08d}-{site}-{parameter}-{statistic}"
        features += some
    return features


QUERYABLES = {
    "monitoring_location_id": {"type": "string", "title": "Monitoring location"},
    "parameter_code": {"type": "string", "title": "Parameter code"},
    "statistic_id": {"type": "string", "title": "Statistic"},
    "time": {"type": "string", "format": "date", "title": "Day"},
    "approval_status": {"type": "string", "enum": ["Approved", "Provisional"]},
    "time_series_id": {"type": "string"},
}


class Daily(Collection):
    id = "daily"
    title = "Daily values"
    description = "Daily statistics of the measured parameters at monitoring locations."
    cacheable = True

    def queryables(self):
        return QUERYABLES

    def extent(self, state):
        days = []
        for path in sorted(state.fixtures.glob("*.rdb")):
            page = state.page(path.stem)
            if page is not None and page.data:
                days += [date_of(page.data[0]), date_of(page.data[-1])]
        interval = [f"{min(days)}T00:00:00Z", f"{max(days)}T00:00:00Z"] if days else [None, None]
        return {"spatial": {"bbox": [[-78.0, 39.0, -77.0, 40.0]], "crs": CRS84},
                "temporal": {"interval": [interval],
                             "trs": "http://www.opengis.net/def/uom/ISO-8601/0/Gregorian"}}

    def select(self, request):
        sites = request.sites
        if sites is None:
            sites = sorted(path.stem for path in request.state.fixtures.glob("*.rdb"))
        sites = list(dict.fromkeys(sites))  # a site listed twice is sent once
        parameter, statistic = request.wanted("parameter_code"), request.wanted("statistic_id")
        lo, hi = request.period or ("", "")
        unit = "m^3/s" if request.mode == "otherunit" else None  # None: the series' own
        features = []
        for site in sites:
            page = request.state.page(site) if SITE_RE.match(site) else None
            if page is None:
                continue
            series = [s for s in offered(site) if parameter in (None, s[0]) and statistic in (None, s[1])]
            lines = [line for line in page.data if (not lo or lo <= date_of(line)) and (not hi or date_of(line) <= hi)]
            features += site_features(site, lines, unit, series)
        return features


COLLECTION = Daily()
