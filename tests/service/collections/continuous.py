"""The continuous collection: a gage's record of instantaneous readings every 15 minutes, one
feature per reading, made up (not measured) for every site that has a fixture page. The
record runs from 2018-01-01 to the end of 2026; its last 60 days are provisional. Times are
written as the gage's local time in US Eastern time with their UTC offset (-05:00, or -04:00
in summer), so a daylight-saving change repeats an hour of local times with another offset.
Site 01638500's record has a gap (2024-01-10 00:00 to 11:45 UTC missing) and a day of ice
(2024-01-11 UTC: value null, qualifier ICE).

A request asks for one parameter (only 00060 has a record) over "time=<begin>/<end>" (instants
with an offset, or days; either end ".."), at most three years at once: a longer window is
answered 400. Without a time, the record's last year. The record changes as /_control/record
asks: readings approved up to a day (revised values), days of provisional readings added.

The features are made only for the page asked for: the record is a sequence whose slices
are built on demand, so paging through years of readings costs only the pages sent."""

import datetime
import math
import zlib
from zoneinfo import ZoneInfo

from features_api import BadRequest, Collection
from fixture_pages import DATE_RE

STEP = 900  # seconds between readings
UTC = datetime.timezone.utc
EPOCH = datetime.datetime(1970, 1, 1, tzinfo=UTC)
RECORD_BEGIN = int((datetime.datetime(2018, 1, 1, tzinfo=UTC) - EPOCH).total_seconds())
RECORD_END = int((datetime.datetime(2026, 12, 31, 23, 45, tzinfo=UTC) - EPOCH).total_seconds())
PROVISIONAL_DAYS = 60
LONGEST_WINDOW = 1096 * 86400  # "about three years": 3 × 365 days and a leap day
EASTERN = ZoneInfo("America/New_York")

GAP_SITE = "01638500"
GAP = (int((datetime.datetime(2024, 1, 10, tzinfo=UTC) - EPOCH).total_seconds()),
       int((datetime.datetime(2024, 1, 10, 11, 45, tzinfo=UTC) - EPOCH).total_seconds()))
ICE_DAY = int((datetime.datetime(2024, 1, 11, tzinfo=UTC) - EPOCH).total_seconds()) // 86400


def instant_of(text, end):
    """Epoch seconds of a time parameter's end: an instant with its offset, or a day (its
    first second, or its last for the end of the period); BadRequest for anything else."""
    if DATE_RE.match(text):
        day = datetime.datetime.fromisoformat(text).replace(tzinfo=UTC)
        seconds = int((day - EPOCH).total_seconds())
        return seconds + 86399 if end else seconds
    try:
        moment = datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
    except ValueError:
        moment = None
    if moment is None or moment.tzinfo is None:
        raise BadRequest(f"Invalid time: \"{text}\" is not an instant with its UTC offset or a day.")
    return int((moment - EPOCH).total_seconds())


def local_text(seconds):
    moment = (EPOCH + datetime.timedelta(seconds=seconds)).astimezone(EASTERN)
    return moment.isoformat()


def reading_value(site, seconds):
    """A made-up discharge: a level of the site's own, a season and a daily swing."""
    base = 50 + zlib.crc32(site.encode()) % 900
    season = 1 + 0.4 * math.sin(2 * math.pi * (seconds / 86400) / 365.25)
    swing = 1 + 0.05 * math.sin(2 * math.pi * (seconds % 86400) / 86400)
    return round(base * season * swing, 2)


class Record:
    """One site's readings from lo to hi (epoch seconds), in time order, as a sequence that
    is filtered already: the API pages it as it is."""

    filtered = True

    def __init__(self, site, lo, hi, end, approved_until):
        self.site, self.end, self.approved_until = site, end, approved_until
        first = max(lo, RECORD_BEGIN)
        first = first + (-first) % STEP
        last = min(hi, end)
        last = last - last % STEP
        self.segments = []  # (first instant, count)
        cut = GAP if site == GAP_SITE else None
        if last >= first:
            if cut and cut[0] <= last and cut[1] >= first:
                if cut[0] > first:
                    self.segments.append((first, (min(last, cut[0] - STEP) - first) // STEP + 1))
                if cut[1] < last:
                    start = cut[1] + STEP
                    self.segments.append((start, (last - start) // STEP + 1))
            else:
                self.segments.append((first, (last - first) // STEP + 1))
        self.count = sum(n for _, n in self.segments)

    def __len__(self):
        return self.count

    def instant(self, position):
        for first, n in self.segments:
            if position < n:
                return first + position * STEP
            position -= n
        raise IndexError(position)

    def __getitem__(self, index):
        if isinstance(index, slice):
            return [self.feature(self.instant(i)) for i in range(*index.indices(self.count))]
        return self.feature(self.instant(index))

    def feature(self, seconds):
        site = self.site
        # The tail was provisional from the start (and so is every day added since); a day of
        # it approved since comes back with its revised value.
        tail = seconds > RECORD_END - PROVISIONAL_DAYS * 86400
        approved_now = seconds // 86400 <= self.approved_until
        provisional = tail and not approved_now
        value = reading_value(site, seconds)
        if tail and approved_now:
            value = round(value * 1.1, 2)
        qualifier = None
        text = f"{value:g}"
        if site == GAP_SITE and seconds // 86400 == ICE_DAY:
            text, qualifier = None, ["ICE"]
        return {
            "type": "Feature",
            "id": f"{site}-{seconds}",
            "geometry": None,
            "properties": {
                "time": local_text(seconds),
                "value": text,
                "unit_of_measure": "ft^3/s",
                "approval_status": "Provisional" if provisional else "Approved",
                "qualifier": qualifier,
                "parameter_code": "00060",
                "monitoring_location_id": f"USGS-{site}",
                "time_series_id": f"ts-{site}-00060-iv",
                "last_modified": "2026-01-01T00:00:00+00:00",
            },
        }


def record_state(state, site):
    """The record's end and its approval as the record changes have left them."""
    with state.lock:
        changes = list(state.changes)
    end, approved = RECORD_END, -1
    for change in changes:
        if change.site and change.site != site:
            continue
        if change.approve_until:
            day = datetime.date.fromisoformat(change.approve_until)
            approved = max(approved, (day - datetime.date(1970, 1, 1)).days)
        end += change.add * 86400
    return end, approved


QUERYABLES = {
    "monitoring_location_id": {"type": "string", "title": "Monitoring location"},
    "parameter_code": {"type": "string", "title": "Parameter code"},
    "approval_status": {"type": "string", "enum": ["Approved", "Provisional"]},
    "time_series_id": {"type": "string"},
}


class Continuous(Collection):
    id = "continuous"
    time_property = None  # the period is the collection's own: instants, not days
    title = "Continuous values"
    description = "Instantaneous readings of the measured parameters at monitoring locations, most often every 15 minutes."
    # A page is made from the request, the site's fixture page being there and the record
    # changes only: a page of 50,000 readings costs the service some 0.3 s to make (and its
    # compression more), one sent again is a look-up, so that a benchmark's second run
    # measures its client.
    cacheable = True

    def queryables(self):
        return QUERYABLES

    def select(self, request):
        site = request.site
        known = request.state.page(site) is not None if site else False
        end, approved = record_state(request.state, site)
        period = request.get("time")
        if period:
            begin_text, _, end_text = period.partition("/")
            lo = RECORD_BEGIN if begin_text == ".." else instant_of(begin_text, False)
            hi = end if end_text in ("..", "") else instant_of(end_text, True)
            if hi - lo > LONGEST_WINDOW:
                raise BadRequest(f"Invalid time: \"{period}\" is longer than the three years a request may span; "
                                 "ask for it in shorter periods.")
        else:
            lo, hi = end - 365 * 86400, end
        wanted = request.get("parameter_code", "00060") == "00060"
        if not known or not wanted:
            return []
        return Record(site, lo, hi, end, approved)


COLLECTION = Continuous()
