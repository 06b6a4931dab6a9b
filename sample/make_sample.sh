#!/usr/bin/env bash
# Rebuilds the demo's sample from sample/make_sample.py: the fixture pages of the local test
# service and gages.gpkg with three layers: Gages (points), Rivers (lines), Basin (polygon).
set -euo pipefail
cd "$(dirname "$0")"
python3 make_sample.py
rm -f gages.gpkg
ogr2ogr -q -f GPKG gages.gpkg gages.csv -nln Gages -a_srs EPSG:4326 \
  -oo X_POSSIBLE_NAMES=Longitude -oo Y_POSSIBLE_NAMES=Latitude -oo KEEP_GEOM_COLUMNS=NO
ogr2ogr -q -f GPKG -update gages.gpkg rivers.csv -nln Rivers -a_srs EPSG:4326 -nlt LINESTRING \
  -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO
ogr2ogr -q -f GPKG -update gages.gpkg basin.csv -nln Basin -a_srs EPSG:4326 -nlt POLYGON \
  -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO
rm -f gages.csv gages.csvt rivers.csv basin.csv
