#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh release | asan | fuzz
# The build folders are build/release and build/asan below the project's root. The sanitizer
# flavour also carries the fault hooks of the file primitives, which the fault sweeps need. The
# fuzz flavour (build/fuzz) is built with clang and holds only the fuzz targets, in build/fuzz/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
case "$flavour" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=OFF -DQX_FAULT_INJECTION=OFF) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON -DQX_BUILD_BENCH=OFF -DQX_FAULT_INJECTION=ON) ;;
  fuzz)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_FUZZ=ON -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF
                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "usage: scripts/build.sh release|asan|fuzz" >&2; exit 2 ;;
esac

cmake -S . -B "build/$flavour" -G Ninja "${flags[@]}" >/dev/null
if [[ $flavour == fuzz ]]; then
  cmake --build "build/$flavour" -j2 --target fuzz_targets
else
  cmake --build "build/$flavour" -j2
fi
