#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh release | asan
# The build folders are build/release and build/asan below the project's root. The sanitizer
# flavour also carries the fault hooks of the file primitives, which the fault sweeps need.
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
case "$flavour" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=OFF -DQX_FAULT_INJECTION=OFF) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON -DQX_BUILD_BENCH=OFF -DQX_FAULT_INJECTION=ON) ;;
  *) echo "usage: scripts/build.sh release|asan" >&2; exit 2 ;;
esac

cmake -S . -B "build/$flavour" -G Ninja "${flags[@]}" >/dev/null
cmake --build "build/$flavour" -j2
