#!/usr/bin/env bash
# Installs the Debian 12 packages DURV needs to build, test and run, and nothing else.
# Packages already present are left alone; nothing is downloaded from anywhere but apt.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  libgdal-dev gdal-bin
  libsqlite3-dev sqlite3
  nlohmann-json3-dev libsimdjson-dev zlib1g-dev libdeflate-dev
  libpq-dev postgresql
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-gdal openssl
  tinyproxy-bin
  qgis-server python3-qgis
  dpkg-dev file lintian desktop-file-utils man-db groff-base
  clang libclang-rt-14-dev
  fonts-dejavu-core fonts-liberation2
  xvfb openbox x11-utils xdotool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
