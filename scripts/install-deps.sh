#!/usr/bin/env bash
# Installs, with apt-get, whatever of the build and test dependencies this machine lacks.
# Idempotent: a machine that has everything is left alone and no package list is fetched.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev   # tests
  libsqlite3-dev              # the side-by-side benchmark only
  libbenchmark-dev valgrind   # the micro-benchmarks and their instruction counts
  qt6-base-dev qt6-qpa-plugins libgl-dev   # the windows of qximport32 (Widgets, Test)
  fonts-thai-tlwg             # a Thai font for the windows' texts
  xvfb xauth xdotool          # the windowed end-to-end run on a virtual display
  imagemagick                 # screenshots of that run (import)
  clang libclang-rt-dev       # the fuzz targets (libFuzzer)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
fi
