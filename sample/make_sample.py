#!/usr/bin/env python3
"""Writes the demo's sample: the gage table (gages.csv), the river and basin shapes
(rivers.csv, basin.csv) and the local test service's pages (service/<site_no>.rdb).

The pages are plausible daily discharge, not measurements: a seasonal base flow scaled by
drainage area, storm peaks with an exponential recession, a few winter days under ice and a
few days without a value. A fixed seed makes every run write the same files.
Run with no arguments from anywhere; make_sample.sh turns the CSV files into gages.gpkg.
"""
import csv
import datetime as dt
import math
import random
from pathlib import Path

HERE = Path(__file__).resolve().parent
FIRST_DAY = dt.date(1998, 1, 1)
LAST_DAY = dt.date(2002, 12, 31)

# HydroID, GageID (site number as stored), name, latitude, longitude, drainage area (sq mi),
# whether the service has data. One site number is stored without its leading zero, as
# spreadsheets tend to leave them; the command puts it back.
GAGES = [
    (2001, "01646500", "Potomac River near Washington DC Little Falls", 38.9497, -77.1276, 11560, True),
    (2002, "1638500", "Potomac River at Point of Rocks MD", 39.2737, -77.5431, 9651, True),
    (2003, "01636500", "Shenandoah River at Millville WV", 39.2818, -77.7897, 3040, True),
    (2004, "01631000", "South Fork Shenandoah River at Front Royal VA", 38.9140, -78.2111, 1642, True),
    (2005, "01634000", "North Fork Shenandoah River near Strasburg VA", 38.9768, -78.3364, 768, True),
    (2006, "01613000", "Potomac River at Hancock MD", 39.6970, -78.1775, 4073, True),
    (2007, "01610000", "Potomac River at Paw Paw WV", 39.5390, -78.4564, 3109, True),
    (2008, "01608500", "South Branch Potomac River near Springfield WV", 39.4468, -78.6544, 1461, False),
    (2009, "01619500", "Antietam Creek near Sharpsburg MD", 39.4498, -77.7305, 281, True),
    (2010, "01643000", "Monocacy River at Jug Bridge near Frederick MD", 39.4029, -77.3658, 817, True),
    (2011, "01644000", "Goose Creek near Leesburg VA", 39.0198, -77.5769, 332, False),
    (2012, "01645000", "Seneca Creek at Dawsonville MD", 39.1284, -77.3369, 101, False),
]

# Main stems and tributaries as rough polylines (longitude latitude pairs).
RIVERS = [
    ("Potomac River", [(-78.6544, 39.4468), (-78.4564, 39.5390), (-78.1775, 39.6970), (-77.9, 39.55),
                       (-77.7305, 39.42), (-77.5431, 39.2737), (-77.35, 39.08), (-77.1276, 38.9497)]),
    ("Shenandoah River", [(-78.3364, 38.9768), (-78.2111, 38.9140), (-78.0, 39.1), (-77.7897, 39.2818),
                          (-77.73, 39.32)]),
    ("Monocacy River", [(-77.40, 39.62), (-77.3658, 39.4029), (-77.45, 39.25)]),
    ("Antietam Creek", [(-77.70, 39.65), (-77.7305, 39.4498), (-77.74, 39.42)]),
]

BASIN = [(-78.95, 39.35), (-78.70, 39.80), (-78.10, 39.85), (-77.50, 39.75), (-77.20, 39.45),
         (-77.02, 38.92), (-77.25, 38.80), (-77.80, 38.85), (-78.45, 38.70), (-78.80, 38.95),
         (-78.95, 39.35)]


def wkt_line(points):
    return "LINESTRING (" + ", ".join(f"{x} {y}" for x, y in points) + ")"


def wkt_polygon(points):
    return "POLYGON ((" + ", ".join(f"{x} {y}" for x, y in points) + "))"


def write_csv(name, header, rows):
    with open(HERE / name, "w", newline="") as f:
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(header)
        writer.writerows(rows)


def daily_discharge(area, rng):
    """One value per day: (date, text value, qualification code)."""
    days = (LAST_DAY - FIRST_DAY).days + 1
    storm = 0.0
    for i in range(days):
        day = FIRST_DAY + dt.timedelta(days=i)
        season = 1.0 + 0.75 * math.cos(2 * math.pi * (day.timetuple().tm_yday - 75) / 365.25)
        storm *= 0.8
        if rng.random() < 0.06:
            storm += rng.expovariate(1.0)
        flow = area * 1.1 * season * (0.55 + storm) * rng.uniform(0.93, 1.07)
        if day.month in (1, 2) and rng.random() < 0.04:
            yield day, "", "Ice"
        elif rng.random() < 0.002:
            yield day, "", ""
        else:
            code = "A:e" if rng.random() < 0.03 else "A"
            yield day, f"{flow:.3g}" if flow < 100 else f"{round(flow)}", code


def write_page(site, name, area, rng):
    lines = [
        "# ---------------------------------- WARNING ----------------------------------------",
        "# Sample data for the DURV demo: generated, not measured.",
        "# ------------------------------------------------------------------------------------",
        "#",
        "# This file contains the daily discharge of one gage, in cubic feet per second.",
        "#",
        "# Data provided for site " + site,
        "#    TS   parameter     statistic     Description",
        "#    01       00060     00003     Discharge, cubic feet per second (Mean)",
        "#",
        "# Data-value qualification codes included in this output:",
        "#     A  Approved for publication -- Processing and review completed.",
        "#     e  Value has been estimated.",
        "#     Ice  Ice affected",
        "#",
        f"# USGS {site} {name}",
        "#",
        "agency_cd\tsite_no\tdatetime\t01_00060_00003\t01_00060_00003_cd",
        "5s\t15s\t20d\t14n\t10s",
    ]
    for day, value, code in daily_discharge(area, rng):
        lines.append(f"USGS\t{site}\t{day.isoformat()}\t{value}\t{code}")
    (HERE / "service" / f"{site}.rdb").write_text("\n".join(lines) + "\n")


def main():
    rng = random.Random(1998)
    (HERE / "service").mkdir(exist_ok=True)
    for old in (HERE / "service").glob("*.rdb"):
        old.unlink()
    write_csv("gages.csv", ["HydroID", "GageID", "Name", "DrainArea", "Latitude", "Longitude"],
              [(h, s, n, a, lat, lon) for h, s, n, lat, lon, a, _ in GAGES])
    (HERE / "gages.csvt").write_text('"Integer","String","String","Real","Real","Real"\n')
    write_csv("rivers.csv", ["WKT", "Name"], [(wkt_line(p), n) for n, p in RIVERS])
    write_csv("basin.csv", ["WKT", "Name"], [(wkt_polygon(BASIN), "Potomac River above Little Falls")])
    for _, site, name, _, _, area, has_data in GAGES:
        if has_data:
            write_page(site.zfill(8), name, area, rng)


if __name__ == "__main__":
    main()
