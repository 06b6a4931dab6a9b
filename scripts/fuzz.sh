#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for DURV_FUZZ_SECONDS (default 60).
# Inputs: the seeds (the test service's pages, the sample's map document, tests/fuzz/seeds/<target>) and
# the regression cases (tests/fuzz/regressions/<target>, inputs that once failed); what the run
# learns stays in BUILD/corpus/<target>. A finding fails the run, and its input is left in
# BUILD/findings/ to be added to the regression cases once fixed.
# Usage: scripts/fuzz.sh [BUILD_FOLDER]   (make fuzz)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-fuzz}
[[ $build = /* ]] || build="$root/$build"
seconds=${DURV_FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
targets=(fuzz_page_population fuzz_map_document fuzz_command_line fuzz_continuous_pages fuzz_features_pages)

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDURV_FUZZ=ON -DDURV_TESTS=OFF -DDURV_BENCHMARKS=OFF
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

fuzz="$root/tests/fuzz"
dictionary() {
  case $1 in
    fuzz_page_population) echo "$fuzz/page.dict" ;;
    fuzz_map_document) echo "$fuzz/map.dict" ;;
    fuzz_command_line) echo "$fuzz/cli.dict" ;;
    fuzz_continuous_pages | fuzz_features_pages) echo "$fuzz/continuous.dict" ;;
  esac
}
# The first run of a target starts its corpus from the fixtures of the tests and the sample.
seed() {
  local target=$1 corpus=$2
  case $target in
    fuzz_page_population)
      cp "$root"/tests/service/fixtures/*.rdb "$corpus"/ ;;
    fuzz_map_document) cp "$root"/sample/*.durvmap "$corpus"/ ;;
  esac
}

mkdir -p "$build/findings"
failed=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  if [ ! -d "$corpus" ]; then
    mkdir -p "$corpus"
    seed "$target" "$corpus"
  fi
  mkdir -p "$fuzz/regressions/$target"
  log="$build/findings/$target.log"
  # ASan's leak check stays on; Qt's and GDAL's libraries are not instrumented.
  if "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
       -dict="$(dictionary "$target")" -artifact_prefix="$build/findings/$target-" \
       "$corpus" "$fuzz/seeds/$target" "$fuzz/regressions/$target" > "$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${runs:-?} executions in ${seconds} s, no finding"
  else
    failed=1
    echo "$target: FINDING (log: $log)" >&2
    grep -E "ERROR|runtime error|SUMMARY|Test unit written" "$log" | head -20 >&2 || tail -30 "$log" >&2
    echo "once fixed, add the input to tests/fuzz/regressions/$target/" >&2
  fi
done
exit $failed
