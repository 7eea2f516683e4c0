#!/usr/bin/env bash
# Installs what is missing, checks the layering of src/, builds the normal and the sanitizer
# flavour, and runs every test in both; then builds the fuzz targets with clang and runs each
# briefly (QX_FUZZ_SECONDS, 10 s by default; 0 skips them). Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
echo "== layering"
bash scripts/check-layering.sh
for flavour in release asan; do
  echo "== $flavour build"
  bash scripts/build.sh "$flavour"
  echo "== $flavour tests"
  (cd "build/$flavour" && ctest -j2 --output-on-failure)
done

if [[ ${QX_FUZZ_SECONDS:-10} != 0 ]]; then
  echo "== fuzz build"
  bash scripts/build.sh fuzz
  echo "== fuzz targets, briefly"
  bash scripts/fuzz-briefly.sh
fi
