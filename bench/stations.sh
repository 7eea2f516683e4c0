#!/usr/bin/env bash
# Eight stations: qxisam stress with 8 processes of OPS operations each on one table, without and
# with save mode; then the same 8 stations on a table of a demo company while qximport-batch posts
# a payables file of ROWS rows into that company. The import's tables must then check clean and
# hold exactly what the same import into an untouched copy of the company holds.
#
#   bench/stations.sh [OPS [ROWS]]        defaults: 10000 operations, 20000 rows
set -euo pipefail
cd "$(dirname "$0")/.."

bin=$(pwd)/build/release/bin
ops=${1:-10000}
rows=${2:-20000}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for mode in "" --save-mode; do
  echo "== qxisam stress, 8 stations x $ops operations ${mode:-(save mode off)}"
  start=$(date +%s.%N)
  "$bin/qxisam" stress "$scratch/STRESS" --processes 8 --ops "$ops" $mode | tail -12
  printf 'elapsed %.1f s\n' "$(echo "$(date +%s.%N) - $start" | bc -l)"
  rm -f "$scratch"/STRESS.*
done

echo "== an import of $rows payables rows while 8 stations work in the same company"
"$bin/qxdemo" "$scratch/company" --rows "$rows" > /dev/null
cp -a "$scratch/company" "$scratch/alone"
csv="$scratch/company/samples/ap_clean.csv"
"$bin/qxisam" stress "$scratch/company/STRESS" --processes 8 --ops "$ops" > "$scratch/stress.log" &
stations=$!
start=$(date +%s.%N)
import_status=0
"$bin/qximport-batch" --company "$scratch/company" --ap "$csv" --yes --timings \
  > "$scratch/import.log" 2>&1 || import_status=$?
printf 'import: status %d, %.1f s while the stations worked\n' "$import_status" \
  "$(echo "$(date +%s.%N) - $start" | bc -l)"
stress_status=0
wait "$stations" || stress_status=$?
tail -3 "$scratch/stress.log"
"$bin/qximport-batch" --company "$scratch/alone" --ap "$scratch/alone/samples/ap_clean.csv" --yes \
  > /dev/null 2>&1
check_status=0
"$bin/qxisam" check "$scratch/company" > "$scratch/check.log" 2>&1 || check_status=$?
echo "qxisam check of the company: status $check_status, $(grep -c "no inconsistencies found" "$scratch/check.log") of $(grep -c ":" "$scratch/check.log") tables without findings"
same=0
differ=0
for file in "$scratch"/alone/AP*.DAT "$scratch"/alone/AP*.IX "$scratch"/alone/GL*.DAT; do
  if cmp -s "$file" "$scratch/company/$(basename "$file")"; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    echo "differs from the import alone: $(basename "$file")"
  fi
done
echo "import's files identical to the import alone: $same, differing: $differ"
(( import_status == 0 && stress_status == 0 && check_status == 0 && differ == 0 ))
