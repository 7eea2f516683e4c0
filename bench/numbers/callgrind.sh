#!/usr/bin/env bash
# Instructions per call of the amount helpers, counted by callgrind on bench_numbers:
#   bench/numbers/callgrind.sh build/<dir>/bin/bench_numbers
# For each benchmark it prints the inclusive instruction count of the measured routine divided by
# the number of times it was called.
set -euo pipefail
binary=${1:?usage: callgrind.sh path/to/bench_numbers}
if ! command -v valgrind >/dev/null; then
  echo "valgrind is not installed (bash scripts/install-deps.sh installs it)" >&2
  exit 2
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

measure() {
  local bench=$1 routine=$2
  valgrind --tool=callgrind --callgrind-out-file="$out/$bench" "$binary" \
    --benchmark_filter="^$bench\$" --benchmark_min_time=0.01 >/dev/null 2>&1
  callgrind_annotate --inclusive=yes --tree=caller "$out/$bench" 2>/dev/null |
    awk -v routine="$routine" -v bench="$bench" '
      / < / { line = $0; sub(/.*\(/, "", line); sub(/x\).*/, "", line); gsub(/,/, "", line);
              calls += line; next }
      / \* / { if (index($0, routine) && !done) {
                 ir = $1; gsub(/,/, "", ir);
                 printf "%-22s %-28s %10d calls %8.0f instructions/call\n", bench, routine, calls,
                        ir / calls; done = 1 }
               calls = 0; next }
      { calls = 0 }'
}

measure BM_FormatFixed 'qx::common::FormatFixed'
measure BM_RoundAmount 'qx::common::RoundAmount'
measure BM_RoundAmountLarge 'qx::common::RoundAmount'
measure BM_RealFromText 'qx::common::RealFromText'
