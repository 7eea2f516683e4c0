#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh release
bin=build/release/bin
echo
echo "Built programs in $bin:"
ls -1 "$bin"
