#!/usr/bin/env bash
# The long fuzzing campaign: runs every fuzz target of build/fuzz (scripts/build.sh fuzz) one
# after the other, each until it has made RUNS executions or SECONDS have passed, at the lowest
# priority so that the machine stays usable, and prints how many executions each made in how many
# seconds of wall and of processor time.
#
#   bench/fuzz.sh [SECONDS [RUNS [TARGET...]]]     defaults: 3600 s, 10,000,000 executions, all
#
# The corpus grows in build/fuzz/corpus/NAME (seeded from tests/fuzz/corpus/NAME); an input that
# breaks a target is kept in build/fuzz/findings and the campaign goes on with the next target.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-3600}
runs=${2:-10000000}
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
if (( ${#targets[@]} == 0 )); then
  for corpus in tests/fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi
# Paths are absolute: the targets change their current directory.
root=$(pwd)
mkdir -p build/fuzz/findings build/fuzz/logs
printf '%-16s %14s %10s %10s %8s  %s\n' target executions seconds cpu-seconds exec/s outcome
for name in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$name"
  log="build/fuzz/logs/$name.log"
  start=$(date +%s)
  # The processor time it had, beside the wall time: on a busy machine the two differ.
  TIMEFORMAT='%U %S'
  { time nice -n 19 build/fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -runs="$runs" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$root/build/fuzz/findings/$name-" \
      "$root/build/fuzz/corpus/$name" "$root/tests/fuzz/corpus/$name" > "$log" 2>&1
    code=$?; } 2> "build/fuzz/logs/$name.cpu"
  cpu=$(awk '{ printf "%d", $1 + $2 }' "build/fuzz/logs/$name.cpu")
  elapsed=$(( $(date +%s) - start ))
  done_runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  if [[ -z $done_runs ]]; then
    done_runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  fi
  outcome=$([[ $code == 0 ]] && echo "nothing found" || echo "FOUND A FAULT, see $log")
  printf '%-16s %14s %10s %10s %8s  %s\n' "$name" "${done_runs:-?}" "$elapsed" "$cpu" \
    "$(( ${done_runs:-0} / (elapsed > 0 ? elapsed : 1) ))" "$outcome"
done
