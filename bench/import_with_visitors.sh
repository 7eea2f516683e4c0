#!/usr/bin/env bash
# An import with other stations reading and rewriting its tables in the middle of its posting:
#   bench/import_with_visitors.sh [--rows N] [--kind ap|ar] [--after S] [--seconds S]
#                                 [--processes P] [--pause-ms M] [--bin DIR] [--dir DIR]
#
# Makes a demo company with N generated rows, copies it twice, and imports the clean sample of
# the kind into one copy alone (the reference). Into the other it imports the same file while,
# from S seconds after the start (by then the posting runs), P stations per table visit the
# kind's document and account tables with qxisam visit for the given seconds: they appear in
# the middle of the posting, read records, and rewrite records as they are under the tables'
# locks, M ms apart (0: as fast as they can, each station then competing with the others as
# much as with the import). Then it reports:
#   - whether the import asked the lock-conflict question (it must not) and posted;
#   - each visitor's longest lock wait and the import's own (none may exceed 0.2 s);
#   - qxisam check of the company (it must be clean);
#   - whether the tables and flat files equal the reference's byte for byte (the totals exact).
# Exits 1 when any of these fails, or when the import had ended before the visitors came.
set -euo pipefail

rows=100000
kind=ap
after=1
seconds=3
processes=2
pause=0
bin=$(cd "$(dirname "$0")/.." && pwd)/build/release/bin
base=${TMPDIR:-/tmp}
while (($#)); do
  case $1 in
    --rows) rows=$2; shift 2 ;;
    --kind) kind=$2; shift 2 ;;
    --after) after=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --processes) processes=$2; shift 2 ;;
    --pause-ms) pause=$2; shift 2 ;;
    --bin) bin=$(cd "$2" && pwd); shift 2 ;;
    --dir) base=$2; shift 2 ;;
    *) echo "usage: bench/import_with_visitors.sh [--rows N] [--kind ap|ar] [--after S]" \
            "[--seconds S] [--processes P] [--pause-ms M] [--bin DIR] [--dir DIR]" >&2
       exit 2 ;;
  esac
done
scratch=$(mktemp -d "$base/qxvisit.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export LC_NUMERIC=C APPDATA=$scratch/settings TEMP=$scratch/temp
mkdir -p "$APPDATA" "$TEMP"
case $kind in
  ap) tables="APFILE01 APFILE02" ;;
  ar) tables="ARFILE01 ARFILE02" ;;
  *) echo "--kind is ap or ar" >&2; exit 2 ;;
esac

"$bin/qxdemo" "$scratch/made" --rows "$rows" >/dev/null
cp -r "$scratch/made" "$scratch/reference"
mv "$scratch/made" "$scratch/company"
"$bin/qximport-batch" --company "$scratch/reference" --$kind \
  "$scratch/reference/samples/${kind}_clean.csv" --yes >/dev/null 2>&1

failures=0
status=0
"$bin/qximport-batch" --company "$scratch/company" --$kind \
  "$scratch/company/samples/${kind}_clean.csv" --yes --timings 2>"$scratch/import.out" &
import=$!
sleep "$after"
# Visitors that come after the import has ended show nothing of how the two share the tables.
overlapped=1
kill -0 "$import" 2>/dev/null || overlapped=0
visitors=()
for table in $tables; do
  pause_option=()
  ((pause > 0)) && pause_option=(--pause-ms "$pause")
  "$bin/qxisam" visit "$scratch/company/$table" --processes "$processes" --seconds "$seconds" \
    "${pause_option[@]}" >"$scratch/visit-$table.out" 2>&1 &
  visitors+=($!)
done
for pid in "${visitors[@]}"; do wait "$pid" || true; done
wait "$import" || status=$?

echo "rows: $rows, kind: $kind, visitors from ${after}s for ${seconds}s, $processes per table," \
  "${pause} ms apart"
if ((status != 0)); then
  echo "import: exited with $status"
  failures=$((failures + 1))
else
  echo "import: posted"
fi
if ((overlapped == 0)); then
  echo "import: ended before the visitors came (start them earlier with --after, or post more rows)"
  failures=$((failures + 1))
fi
if grep -q '^Question: (' "$scratch/import.out"; then
  echo "import: asked the lock-conflict question"
  failures=$((failures + 1))
fi
grep -E 'Timing: (post|write batches|longest lock wait)' "$scratch/import.out" | sed 's/^Timing: /import: /'
wait_ms=$(awk '/longest lock wait/ { print $5 }' "$scratch/import.out")
if awk -v w="${wait_ms:-0}" 'BEGIN { exit !(w > 200) }'; then
  echo "import: waited over 0.2 s for a lock"
  failures=$((failures + 1))
fi
for table in $tables; do
  sed "s/^/$table /" "$scratch/visit-$table.out"
  grep -q '^visit:.*(over 0.2 s)\|STOPPED\|no report' "$scratch/visit-$table.out" &&
    failures=$((failures + 1))
done
if "$bin/qxisam" check "$scratch/company" >"$scratch/check.out" 2>&1; then
  echo "check: every table clean"
else
  echo "check: findings"
  cat "$scratch/check.out"
  failures=$((failures + 1))
fi
differences=0
while IFS= read -r -d '' file; do
  [[ $file == *.DIA ]] && continue  # the visitors' own station slots
  if ! cmp -s "$scratch/reference/$file" "$scratch/company/$file"; then
    echo "differs from the import alone: $file"
    differences=$((differences + 1))
  fi
done < <(cd "$scratch/reference" && find . -type f -print0)
((differences == 0)) && echo "tables and flat files: identical to the import alone"
failures=$((failures + differences))
exit $((failures > 0))
