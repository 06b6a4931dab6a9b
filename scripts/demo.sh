#!/usr/bin/env bash
# The newcomer's first run. Until the sample data lands it shows what the program offers.
set -euo pipefail
build=${1:-build}
"$build/bin/durv" --help
