#!/usr/bin/env bash
# The newcomer's first run: starts the local test data service with the sample's pages,
# retrieves the daily discharge of the sample map's gages with `durv run` into a new
# personal geodatabase under demo-output/, shows what was written, and says how to go on.
# Usage: scripts/demo.sh [BUILD_FOLDER]   (make demo builds first)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
[[ $build = /* ]] || build="$root/$build"
durv="$build/bin/durv"
desktop="$build/bin/durv-desktop"
sample="$root/sample"
out="$root/demo-output"
gdb="$out/demo.mdb"
table=DailyFlow
map_out="$out/demo-map.durvmap"

[ -x "$durv" ] || { echo "demo: $durv is missing; run 'make demo' (it builds first)" >&2; exit 1; }

# A fresh output folder: the run creates the geodatabase itself.
mkdir -p "$out"
rm -f "$gdb" "$gdb-journal" "$gdb-wal" "$gdb-shm" "$map_out" "$out/tempDURVdata.txt"

# The local service on a free loopback port; it writes the port once it listens.
port_file=$(mktemp)
report=$(mktemp)
python3 "$root/tests/service/durv_service.py" --fixtures "$sample/service" --port-file "$port_file" >/dev/null &
service_pid=$!
cleanup() {
  kill "$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
  rm -f "$port_file" "$report"
}
trap cleanup EXIT INT TERM
for _ in $(seq 100); do
  [ -s "$port_file" ] && break
  kill -0 "$service_pid" 2>/dev/null || { echo "demo: the local test service did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$port_file" ] || { echo "demo: the local test service did not report its port" >&2; exit 1; }
service="http://127.0.0.1:$(cat "$port_file")"

rel() { echo "${1#"$root"/}"; }
echo "== Local test data service: $service (pages from sample/service/; three gages have none)"
echo "== $(rel "$durv") run --map sample/potomac.durvmap --gdb $(rel "$gdb") --table $table \\"
echo "     --from 8/1/1998 --to 12/31/2001 --service $service --save-map $(rel "$map_out")"
echo
# The report goes to stdout, kept for after the run; of stderr only the line per gage and the
# messages are shown (the progress of reading and writing each page is left out).
status=0
"$durv" run --map "$sample/potomac.durvmap" --gdb "$gdb" --table "$table" \
    --from 8/1/1998 --to 12/31/2001 --service "$service" --save-map "$map_out" 2>&1 >"$report" |
  { grep --line-buffered -vE '^(Reading USGS Data|Writing Records to)' || true; } || status=$?
echo
# 3 is the report that lists the failed gages: expected here, as the sample has gages
# the service does not know.
case $status in
  0) echo "== The run's report (exit status 0: every gage written):" ;;
  3) echo "== The run's report (exit status 3: some gages failed, as expected here):" ;;
  *) echo "== The run's report:"; tr -d '\r' <"$report"
     echo "demo: durv run ended with exit status $status" >&2
     exit "$status" ;;
esac
tr -d '\r' <"$report" | sed 's/^/  /'
echo

echo "== Rows written, per gage:"
sqlite3 -header -column "$gdb" \
  "SELECT FeatureID, COUNT(*) AS days, MIN(TSDateTime) AS first_day, MAX(TSDateTime) AS last_day,
          ROUND(AVG(TSValue), 1) AS mean_cfs
     FROM \"$table\" GROUP BY FeatureID ORDER BY FeatureID;"
echo
echo "== The first rows of $table:"
sqlite3 -header -column "$gdb" \
  "SELECT OBJECTID, FeatureID, TSTypeID, TSDateTime, TSValue FROM \"$table\" ORDER BY OBJECTID LIMIT 5;"
echo

cat <<TEXT
== Where the files are
  geodatabase:   $(rel "$gdb")  (table $table; an SQLite file: sqlite3 $(rel "$gdb"))
  map document:  $(rel "$map_out")  (the sample map with $table added)
  sample data:   sample/gages.gpkg, sample/service/*.rdb (made by sample/make_sample.sh)

== Next
  Open the result on the desktop, then right-click $table > Show Hydrograph:
    $(rel "$desktop") $(rel "$map_out")
  Run the command yourself on the desktop against the local service:
    python3 tests/service/durv_service.py --fixtures sample/service --port 8080 &
    $(rel "$desktop") --service http://127.0.0.1:8080 sample/potomac.durvmap
  then click "Get DURV Data" (Settings > Data Service keeps an address between sessions).
  Against a real data service instead of the local one:
    $(rel "$durv") run --map sample/potomac.durvmap --gdb my.mdb --table Flow --service http://HOST[:PORT]
  (or set DURV_SERVICE=http://HOST[:PORT]; the desktop keeps its own setting).
TEXT
