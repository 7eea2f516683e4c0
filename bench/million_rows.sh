#!/usr/bin/env bash
# A million rows: imports a qxdemo file of 10,000, 100,000 and 1,000,000 rows of each kind with
# qximport-batch (build/release), and prints the cost per row of validation and posting and the
# peak memory against the budget of twice the CSV file's size plus 50 MB. The cost per row should
# stay flat from the smallest file to the largest.
#
#   bench/million_rows.sh [ROWS...]        default: 10000 100000 1000000
#
# The files are exported in issue order (dates climbing with the numbers), as qxdemo makes them
# by default. Companies are made in a scratch folder under TMPDIR and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

bin=build/release/bin
sizes=("$@")
(( ${#sizes[@]} )) || sizes=(10000 100000 1000000)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

printf '%-4s %9s %10s %12s %12s %12s %11s %11s  %s\n' kind rows csv_bytes validate_us post_us \
  total_us peak_KiB budget_KiB memory
for rows in "${sizes[@]}"; do
  company="$scratch/company-$rows"
  "$bin/qxdemo" "$company" --rows "$rows" > /dev/null
  for kind in ap ar; do
    csv="$company/samples/${kind}_clean.csv"
    out="$scratch/$kind-$rows.log"
    status=0
    "$bin/qximport-batch" --company "$company" "--$kind" "$csv" --yes --timings > "$out" 2>&1 ||
      status=$?
    if (( status != 0 )); then
      echo "$kind $rows: the import ended with status $status" >&2
      cat "$out" >&2
      exit 1
    fi
    bytes=$(stat -c %s "$csv")
    validate=$(awk '/Timing: validate/ {print $(NF-1)}' "$out")
    post=$(awk '$1 == "Timing:" && $2 == "post" {print $(NF-1)}' "$out")
    load=$(awk '/Timing: load/ {print $(NF-1)}' "$out")
    peak=$(awk '/peak memory/ {print $(NF-1)}' "$out")
    budget=$(( (2 * bytes + 50 * 1024 * 1024) / 1024 ))
    verdict=$( (( peak <= budget )) && echo within || echo OVER)
    printf '%-4s %9d %10d %12s %12s %12.2f %11d %11d  %s\n' "$kind" "$rows" "$bytes" "$validate" \
      "$post" "$(echo "$load + $validate + $post" | bc -l)" "$peak" "$budget" "$verdict"
  done
  rm -rf "$company"
done
