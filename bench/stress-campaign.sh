#!/usr/bin/env bash
# The long kill campaign of the engine: for each of save mode off and on, 100 runs of four
# stations changing one table while one of them is killed at a random moment, over the seeds
# 100..199. Prints each run's outcome and the counts of tables left clean, flagged for repair
# and damaged without a flag; exits non-zero when any table is damaged without a flag.
#   bench/stress-campaign.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-100}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for mode in "" "--save-mode"; do
  echo "== save mode $([[ -n $mode ]] && echo on || echo off)"
  start=$(date +%s)
  "$build/bin/qxisam" stress "$scratch/CAMPAIGN" --processes 4 --ops 800 --seed 100 \
      --kill-one $mode --runs "$runs" | tail -n 1 || status=1
  echo "   ($(( $(date +%s) - start )) s)"
done
exit $status
