"""The time-series-metadata collection: one feature per daily series a gage holds (the series
of daily_series.py), with its parameter and statistic, their names, the unit and the first and
last day of its record ("begin", "end"). Filtered by monitoring_location_id, parameter_code
and statistic_id; an unknown site matches nothing, a request without a site gets every
site's series."""

from daily_series import SERIES, offered
from features_api import Collection
from fixture_pages import SITE_RE, date_of


QUERYABLES = {
    "monitoring_location_id": {"type": "string", "title": "Monitoring location"},
    "parameter_code": {"type": "string", "title": "Parameter code"},
    "statistic_id": {"type": "string", "title": "Statistic"},
}


class TimeSeriesMetadata(Collection):
    id = "time-series-metadata"
    title = "Time series metadata"
    description = "The time series of each monitoring location: parameter, statistic, unit and period of record."
    time_property = None

    def queryables(self):
        return QUERYABLES

    def select(self, request):
        location = request.wanted("monitoring_location_id")
        if location is None:
            sites = sorted(path.stem for path in request.state.fixtures.glob("*.rdb"))
        else:
            sites = [location[5:]] if location.startswith("USGS-") else []
        features = []
        for site in sites:
            features += self.site_series(request, site)
        return features

    def site_series(self, request, site):
        page = request.state.page(site) if SITE_RE.match(site) else None
        days = sorted(day for day in map(date_of, page.data) if day) if page is not None else []
        if not days:
            return []
        begin, end = days[0], days[-1]
        parameter, statistic = request.wanted("parameter_code"), request.wanted("statistic_id")
        features = []
        for key in offered(site):
            if (parameter and key[0] != parameter) or (statistic and key[1] != statistic):
                continue
            parameter_name, statistic_name, unit = SERIES[key]
            features.append({
                "type": "Feature",
                "id": f"ts-{site}-{key[0]}-{key[1]}",
                "geometry": {"type": "Point", "coordinates": [-77.5, 39.2]},
                "properties": {
                    "monitoring_location_id": f"USGS-{site}",
                    "parameter_code": key[0],
                    "parameter_name": parameter_name,
                    "statistic_id": key[1],
                    "computation_identifier": statistic_name,
                    "computation_period_identifier": "Daily",
                    "unit_of_measure": unit,
                    "begin": begin,
                    "end": end,
                    "last_modified": "2026-01-01T00:00:00+00:00",
                },
            })
        return features


COLLECTION = TimeSeriesMetadata()
