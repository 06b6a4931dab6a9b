#!/usr/bin/python3
"""Writes a QGIS Server project that publishes the fixture pages as the data service's
collection "daily" (OGC API – Features), for tests that run a real server (qgis_mapserver).

  qgis_daily_project.py --fixtures DIR --out DIR [--hide FIELD[,FIELD]]

DIR/<site_no>.rdb pages (as tests/service/durv_service.py reads them) become the features of
a GeoPackage layer "daily" in OUT/daily.gpkg with the service's properties, one per day and
series: the daily mean of discharge (00060, 00003) as the page has it and the daily maximum
(00060, 00001; the value times 1.25), so that a statistic filter left out shows. A value
that is not a number becomes null with its text as the qualifier ("Ice" gives "ICE"); a code
with "P" is Provisional, else Approved. OUT/daily.qgs publishes the layer for WFS and OGC
API – Features; --hide leaves fields out of the layer, so that the server neither sends
them nor can filter by them (QGIS Server 3.22 has no setting that hides a field from its
OGC API and keeps it in the layer). Needs the GDAL and QGIS Python bindings (Debian python3-gdal, python3-qgis).
"""

import argparse
import os
import re
import sys
from pathlib import Path

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

from osgeo import ogr, osr  # noqa: E402
from qgis.core import QgsApplication, QgsProject, QgsVectorLayer  # noqa: E402

NUMBER_RE = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$")
FIELDS = [("time", ogr.OFTDate), ("value", ogr.OFTString), ("unit_of_measure", ogr.OFTString),
          ("approval_status", ogr.OFTString), ("qualifier", ogr.OFTString),
          ("monitoring_location_id", ogr.OFTString), ("parameter_code", ogr.OFTString),
          ("statistic_id", ogr.OFTString), ("time_series_id", ogr.OFTString)]
SERIES = (("00060", "00003", 1.0), ("00060", "00001", 1.25))


def data_lines(path):
    lines = [line for line in path.read_text(encoding="utf-8").replace("\r\n", "\n").split("\n") if line]
    i = 0
    while i < len(lines) and lines[i].startswith("#"):
        i += 1
    return lines[i + 2:]


def write_geopackage(fixtures, gpkg, hidden):
    if gpkg.exists():
        gpkg.unlink()
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(str(gpkg))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    layer = ds.CreateLayer("daily", srs, ogr.wkbPoint)
    for name, kind in FIELDS:
        if name not in hidden:
            layer.CreateField(ogr.FieldDefn(name, kind))
    ds.StartTransaction()
    for page in sorted(Path(fixtures).glob("*.rdb")):
        site = page.stem
        for line in data_lines(page):
            cols = line.split("\t") + ["", "", "", "", ""]
            day, text, code = cols[2], cols[3].strip(), cols[4]
            numeric = bool(NUMBER_RE.match(text))
            qualifiers = ([] if numeric or not text else [text.upper()]) + \
                [q.upper() for q in code.split(":") if q and q not in ("A", "P")]
            for parameter, statistic, factor in SERIES:
                feature = ogr.Feature(layer.GetLayerDefn())
                value = text if factor == 1.0 or not numeric else f"{round(float(text) * factor, 2):g}"
                values = {"time": day, "value": value if numeric else None, "unit_of_measure": "ft^3/s",
                          "approval_status": "Provisional" if code.startswith("P") else "Approved",
                          "qualifier": ":".join(qualifiers) or None, "monitoring_location_id": f"USGS-{site}",
                          "parameter_code": parameter, "statistic_id": statistic,
                          "time_series_id": f"ts-{site}-{parameter}-{statistic}"}
                for name, value in values.items():
                    if name in hidden:
                        continue
                    if value is None:
                        feature.SetFieldNull(name)
                    else:
                        feature.SetField(name, value)
                feature.SetGeometry(ogr.CreateGeometryFromWkt("POINT (-77.5 39.2)"))
                layer.CreateFeature(feature)
    ds.CommitTransaction()
    ds = None


def write_project(gpkg, project_path):
    app = QgsApplication([], False)
    app.initQgis()
    project = QgsProject.instance()
    layer = QgsVectorLayer(f"{gpkg}|layername=daily", "daily", "ogr")
    if not layer.isValid():
        sys.exit(f"qgis_daily_project: QGIS cannot open {gpkg}")
    project.addMapLayer(layer)
    project.writeEntry("WFSLayers", "/", [layer.id()])
    project.writeEntry("WMSServiceTitle", "/", "Water data (QGIS Server)")
    if not project.write(str(project_path)):
        sys.exit(f"qgis_daily_project: cannot write {project_path}")
    app.exitQgis()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--hide", default="")
    args = parser.parse_args()
    out = Path(args.out)
    write_geopackage(args.fixtures, out / "daily.gpkg", {f for f in args.hide.split(",") if f})
    write_project(out / "daily.gpkg", out / "daily.qgs")


if __name__ == "__main__":
    main()
