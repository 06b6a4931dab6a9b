"""The daily collection: one feature per day of a gage's record, from the fixture pages, for
one monitoring location, parameter and statistic and a period ("time=<begin>/<end>", either
end ".."). The features come in the order of a record id that is not the day's (a fixed
shuffle per site). A value that is not a number becomes null with its text as the qualifier
("Ice" gives ["ICE"]); a code with "P" is Provisional, else Approved. An unknown site
matches nothing."""

import random

from features_api import BadRequest, Collection
from fixture_pages import DATE_RE, NUMBER_RE, SITE_RE, date_of


def site_features(site, lines, unit):
    """The features of a site's data lines, in the order of their record id."""
    features = []
    for line in lines:
        cols = line.split("\t") + ["", "", "", "", ""]
        day, text, code = cols[2], cols[3].strip(), cols[4]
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
                "unit_of_measure": unit,
                "approval_status": "Provisional" if code.startswith("P") else "Approved",
                "qualifier": qualifiers or None,
                "monitoring_location_id": f"USGS-{site}",
                "parameter_code": "00060",
                "statistic_id": "00003",
                "time_series_id": f"ts-{site}-00060-00003",
                "last_modified": "2026-01-01T00:00:00+00:00",
            },
        })
    random.Random(site).shuffle(features)
    for i, feature in enumerate(features):
        feature["id"] = f"{i:08d}-{site}"
    return features


class Daily(Collection):
    id = "daily"
    title = "Daily values"
    description = "Daily statistics of the measured parameters at monitoring locations."

    def select(self, request):
        period = request.get("time")
        begin, _, end = period.partition("/")
        for name, value in (("begin", begin), ("end", end)):
            if value != ".." and not DATE_RE.match(value):
                raise BadRequest(f"Invalid time: the {name} of \"{period}\" is not YYYY-MM-DD or \"..\".")
        site = request.site
        page = request.state.page(site) if SITE_RE.match(site) else None
        wanted = request.get("parameter_code", "00060") == "00060" and request.get("statistic_id", "00003") == "00003"
        lines = []
        if page is not None and wanted:
            lo = "0000-00-00" if begin == ".." else begin
            hi = "9999-99-99" if end == ".." else end
            lines = [line for line in page.data if lo <= date_of(line) <= hi]
        return site_features(site, lines, "m^3/s" if request.mode == "otherunit" else "ft^3/s")


COLLECTION = Daily()
