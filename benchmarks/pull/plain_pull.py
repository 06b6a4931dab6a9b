#!/usr/bin/env python3
"""The plain script a hydrologist would write for the same pull, as bench_pull's baseline:
each gage's rdb page with urllib, its data lines split by tabs, the rows stored with one
sqlite3 executemany per gage into the same five-field table, committed once at the end.

    plain_pull.py BASE SITES_FILE DATABASE BEGIN END
"""
import sqlite3
import sys
import urllib.request

base, sites_file, database, begin, end = sys.argv[1:6]
db = sqlite3.connect(database)
db.execute("CREATE TABLE DailyFlow (OBJECTID INTEGER PRIMARY KEY, FeatureID INTEGER, TSTypeID INTEGER,"
           " TSDateTime DATE, TSValue REAL)")
with open(sites_file) as f:
    sites = f.read().split()
for feature_id, site in enumerate(sites, start=1):
    url = (f"{base}/durv/discharge?site_no={site}&agency_cd=USGS&begin_date={begin}&end_date={end}"
           "&set_logscale_y=1&format=rdb&date_format=YYYY-MM-DD&rdb_compression=&submitted_form=brief_list")
    with urllib.request.urlopen(url) as answer:
        lines = answer.read().decode("utf-8").splitlines()
    data = [line.split("\t") for line in lines if not line.startswith("#")][2:]
    rows = [(feature_id, 0, cols[2][:10], float(cols[3])) for cols in data if len(cols) > 4]
    db.executemany("INSERT INTO DailyFlow (FeatureID, TSTypeID, TSDateTime, TSValue) VALUES (?, ?, ?, ?)", rows)
db.commit()
db.close()
