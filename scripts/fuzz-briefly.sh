#!/usr/bin/env bash
# Runs every fuzz target of build/fuzz for a short while (QX_FUZZ_SECONDS each, 10 by default),
# starting from its corpus in tests/fuzz/corpus, and fails when one finds a crash, a hang or a
# sanitizer report. The random seed is fixed (QX_FUZZ_SEED, 1 by default): a build tries the
# same inputs in the same order each time, so a finding can be repeated; the long runs of
# bench/fuzz.sh explore freely. New inputs go to a scratch folder, not into the repository; an
# input that broke a target is left in build/fuzz/findings to be kept in its corpus once mended.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${QX_FUZZ_SECONDS:-10}
seed=${QX_FUZZ_SEED:-1}
findings=$(pwd)/build/fuzz/findings
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
# Paths are absolute: the targets change their current directory.
for corpus in "$(pwd)"/tests/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  mkdir -p "$scratch/$name"
  if build/fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -seed="$seed" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$name-" \
      "$scratch/$name" "$corpus" \
      > "$scratch/$name.log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$name.log" | grep -o '[0-9]*$')
    echo "fuzz $name: ${runs:-?} executions in ${seconds} s, nothing found"
  else
    echo "fuzz $name: FOUND A FAULT (input kept in $findings)"
    tail -40 "$scratch/$name.log"
    status=1
  fi
done
exit $status
