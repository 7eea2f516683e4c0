#!/usr/bin/env bash
# Eight stations: qxisam stress with 8 processes of OPS operations each on one table, without and
# with save mode; then an import posting into a demo company while 8 stations work on the
# import's own tables: qximport-batch posts a payables file of ROWS rows while qxisam stress
# --in-use runs 3 stations on APFILE02 (the documents), 3 on APFILE04 (the payments) and 2 on
# APFILE01 (the creditors, whose totals the import rewrites), each adding, rewriting and
# deleting records of its own among the import's.
#
# Afterwards: every stress run must hold exactly its stations' committed records (nothing
# lost), qxisam check must find the company's tables clean, and the import's own records (every
# live record but the stations') must equal byte for byte those of the same import into an
# untouched copy of the company: the import's totals exact.
#
#   bench/stations.sh [OPS [ROWS]]        defaults: 10000 operations, 20000 rows
set -euo pipefail
cd "$(dirname "$0")/.."

bin=$(pwd)/build/release/bin
ops=${1:-10000}
rows=${2:-20000}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export APPDATA=$scratch/settings TEMP=$scratch/temp
mkdir -p "$APPDATA" "$TEMP"

seconds_since() { echo "$(date +%s.%N) - $1" | bc -l; }

for mode in "" --save-mode; do
  echo "== qxisam stress, 8 stations x $ops operations ${mode:-(save mode off)}"
  start=$(date +%s.%N)
  "$bin/qxisam" stress "$scratch/STRESS" --processes 8 --ops "$ops" $mode | tail -12
  printf 'elapsed %.1f s\n' "$(seconds_since "$start")"
  rm -f "$scratch"/STRESS.*
done

echo "== an import of $rows payables rows while 8 stations work on its tables"
"$bin/qxdemo" "$scratch/company" --rows "$rows" > /dev/null
cp -a "$scratch/company" "$scratch/alone"
start=$(date +%s.%N)
import_status=0
"$bin/qximport-batch" --company "$scratch/company" --ap "$scratch/company/samples/ap_clean.csv" \
  --yes --timings > "$scratch/import.log" 2>&1 &
import=$!
# The stations start with the import, so that they work through its validation and its
# posting alike.
stations=()
for table_processes in APFILE02:3 APFILE04:3 APFILE01:2; do
  table=${table_processes%:*}
  "$bin/qxisam" stress "$scratch/company/$table" --in-use --processes "${table_processes#*:}" \
    --ops "$ops" > "$scratch/stress-$table.log" 2>&1 &
  stations+=("$table:$!")
done
wait "$import" || import_status=$?
printf 'import: status %d, %.1f s while the stations worked\n' "$import_status" \
  "$(seconds_since "$start")"
grep -E "Timing: (post|longest)" "$scratch/import.log" || true
grep -i "question\|conflict" "$scratch/import.log" || true
stress_failures=0
for entry in "${stations[@]}"; do
  table=${entry%:*}
  status=0
  wait "${entry#*:}" || status=$?
  ((status == 0)) || stress_failures=$((stress_failures + 1))
  echo "stations on $table: status $status; $(grep -E "^table:" "$scratch/stress-$table.log")"
  ((status == 0)) || cat "$scratch/stress-$table.log"
done
printf 'all done after %.1f s\n' "$(seconds_since "$start")"

"$bin/qximport-batch" --company "$scratch/alone" --ap "$scratch/alone/samples/ap_clean.csv" --yes \
  > /dev/null 2>&1
check_status=0
"$bin/qxisam" check "$scratch/company" > "$scratch/check.log" 2>&1 || check_status=$?
echo "qxisam check of the company: status $check_status, $(grep -c "no inconsistencies found" "$scratch/check.log") of $(grep -c ":" "$scratch/check.log") tables without findings"

# The live records of a table (slots whose link field is zero), the stations' left out (their
# mark 'Q' at byte 4, where the import's tables hold a length or a kind below 16), sorted.
import_records() {
  python3 - "$1" << 'EOF'
import sys, hashlib
data = open(sys.argv[1], 'rb').read()
length = data[12] | data[13] << 8
records = sorted(data[at:at + length] for at in range(length, len(data) - length + 1, length)
                 if data[at:at + 4] == b'\0\0\0\0' and data[at + 4] != ord('Q'))
print(len(records), hashlib.sha256(b''.join(records)).hexdigest())
EOF
}
differ=0
for file in "$scratch"/alone/AP*.DAT "$scratch"/alone/GL*.DAT; do
  name=$(basename "$file")
  if [[ ! -e ${file%.DAT}.IX ]]; then  # a flat file: byte for byte
    cmp -s "$file" "$scratch/company/$name" || {
      differ=$((differ + 1))
      echo "$name: DIFFERS from the import alone"
    }
    continue
  fi
  alone=$(import_records "$file")
  shared=$(import_records "$scratch/company/$name")
  if [[ $alone == "$shared" ]]; then
    echo "$name: the import's ${alone%% *} records as the import alone left them"
  else
    differ=$((differ + 1))
    echo "$name: the import's records DIFFER from the import alone (${shared%% *} against ${alone%% *})"
  fi
done
echo "tables whose import records differ from the import alone: $differ"
(( import_status == 0 && stress_failures == 0 && check_status == 0 && differ == 0 ))
