"""The daily series the test service holds for a gage, all made from its fixture page: the
page's values are the daily mean discharge (00060, 00003); the day's maximum and minimum
discharge, the gage height (00065) and the water temperature (00010, from the day of the
year) are computed from them, so that every series of a gage has the same days. A site whose
number starts with "0199" holds discharge only: it is the gage without a gage height or a
thermometer."""

import datetime
import math

from fixture_pages import NUMBER_RE

# (parameter, statistic): (parameter name, statistic name, unit_of_measure)
SERIES = {
    ("00060", "00003"): ("Discharge, cubic feet per second", "Mean", "ft^3/s"),
    ("00060", "00001"): ("Discharge, cubic feet per second", "Maximum", "ft^3/s"),
    ("00060", "00002"): ("Discharge, cubic feet per second", "Minimum", "ft^3/s"),
    ("00065", "00003"): ("Gage height, feet", "Mean", "ft"),
    ("00065", "00001"): ("Gage height, feet", "Maximum", "ft"),
    ("00065", "00002"): ("Gage height, feet", "Minimum", "ft"),
    ("00010", "00003"): ("Temperature, water, degrees Celsius", "Mean", "degC"),
    ("00010", "00001"): ("Temperature, water, degrees Celsius", "Maximum", "degC"),
    ("00010", "00002"): ("Temperature, water, degrees Celsius", "Minimum", "degC"),
}

DISCHARGE_ONLY_PREFIX = "0199"


def offered(site):
    """The series the site holds, in the order of SERIES."""
    if site.startswith(DISCHARGE_ONLY_PREFIX):
        return [key for key in SERIES if key[0] == "00060"]
    return list(SERIES)


def _number(text):
    return f"{round(text, 2):g}"


def value(parameter, statistic, day, text):
    """The series' value on a day whose discharge text is `text`; a text that is not a number
    (Ice, empty) stays as it is for discharge and gage height."""
    spread = {"00003": 0.0, "00001": 1.0, "00002": -1.0}[statistic]
    if parameter == "00010":
        doy = datetime.date.fromisoformat(day).timetuple().tm_yday
        return _number(12 + 10 * math.sin(2 * math.pi * (doy - 110) / 365) + 1.5 * spread)
    if not NUMBER_RE.match(text):
        return text
    q = float(text)
    if parameter == "00060":
        return text if spread == 0 else _number(q * (1 + 0.25 * spread))
    return _number(1 + 0.25 * math.sqrt(abs(q)) + 0.1 * spread)  # gage height, feet
