#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh release|asan [TARGET...]
# The build folders are build/release and build/asan below the project's root. Configure's
# messages are shown, so a missing optional dependency is said. Without targets everything is
# built (programs, tests, benchmarks); with them only those, e.g. `programs`.
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
targets=("${@:2}")
case "$flavour" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=OFF) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON -DQX_BUILD_BENCH=OFF) ;;
  *) echo "usage: scripts/build.sh release|asan" >&2; exit 2 ;;
esac

cmake -S . -B "build/$flavour" -G Ninja "${flags[@]}"
cmake --build "build/$flavour" -j2 ${targets[@]+"${targets[@]}"}
