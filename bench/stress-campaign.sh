#!/usr/bin/env bash
# The long kill campaign of the engine: for each of save mode off and on, 100 runs of four
# stations changing one table while one of them is killed at a random moment, over the seeds
# 100..199. Prints the counts of tables left clean, flagged for repair and damaged without a
# flag, and every run that was not allowed with its report; such a run's evidence (the table's
# files as the stations left them, their logs, the report) is kept in EVIDENCE_DIR/seed-S
# (default build_dir/stress-evidence). Exits non-zero when any run was not allowed. The tables
# live on a memory disk when there is one.
#   bench/stress-campaign.sh [BUILD_DIR] [RUNS] [FIRST_SEED] [EVIDENCE_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-100}
seed=${3:-100}
evidence=${4:-$build/stress-evidence}
scratch=$(mktemp -d -p "$([[ -d /dev/shm && -w /dev/shm ]] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$scratch"' EXIT
status=0
for mode in "" "--save-mode"; do
  echo "== save mode $([[ -n $mode ]] && echo on || echo off)"
  start=$(date +%s)
  "$build/bin/qxisam" stress "$scratch/CAMPAIGN" --processes 4 --ops 800 --seed "$seed" \
      --kill-one $mode --runs "$runs" --evidence "$evidence/$([[ -n $mode ]] && echo save || echo plain)" |
      grep -v -E '^seed [0-9]+: (clean|flagged)$' || status=1
  echo "   ($(( $(date +%s) - start )) s)"
done
exit $status
