#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh release|asan|fuzz [TARGET...]
# The build folders are build/release, build/asan and build/fuzz below the project's root.
# Configure's messages are shown, so a missing optional dependency is said. Without targets
# everything is built (programs, tests, benchmarks); with them only those, e.g. `programs`. The
# sanitizer flavour also carries the fault hooks of the file primitives, which the fault sweeps
# need. The fuzz flavour is built with clang and, without targets, builds only the fuzz targets
# (build/fuzz/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
targets=()
(($# > 1)) && targets=(--target "${@:2}")
case "$flavour" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=OFF -DQX_FAULT_INJECTION=OFF) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON -DQX_BUILD_BENCH=OFF -DQX_FAULT_INJECTION=ON) ;;
  fuzz)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_FUZZ=ON -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF
                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
           ((${#targets[@]})) || targets=(--target fuzz_targets) ;;
  *) echo "usage: scripts/build.sh release|asan|fuzz [TARGET...]" >&2; exit 2 ;;
esac

cmake -S . -B "build/$flavour" -G Ninja "${flags[@]}"
cmake --build "build/$flavour" -j2 ${targets[@]+"${targets[@]}"}
