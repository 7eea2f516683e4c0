#!/usr/bin/env bash
# The import that finishes exactly after a crash, tried at random instants: for the payables and
# the receivables sample of a 3,000-row demo company, qximport-batch is killed (SIGKILL) at
# INSTANTS random moments of its run; then `qxisam repair DIR`, the same import again (which
# finishes the cut-short pass) and `qxisam repair DIR` once more. Every time the company must
# check clean and hold what an uninterrupted import of the same file into a copy of the same
# company holds: the data files byte for byte (documents, payments, creditors' and customers'
# period totals and latest dates), every index's entries in order, and the flat files. Dialog
# files are not compared (a station slot is drawn at random on every open).
#   bench/import-kill-campaign.sh [BUILD_DIR] [INSTANTS]
# Exits 0 when every instant ends equal to the uninterrupted import.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/release}/bin" && pwd)
instants=${2:-20}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qxkill.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/settings" "$scratch/temp"
export APPDATA=$scratch/settings TEMP=$scratch/temp LC_NUMERIC=C
"$bin/qxdemo" "$scratch/base" --rows 3000 >/dev/null

# The company's contents in comparable form: each table's index entries, and the bytes of every
# data and flat file.
contents() {
  local dir=$1 file name
  for file in "$dir"/*.DAT; do
    name=$(basename "$file" .DAT)
    if [[ -f $dir/$name.IX ]]; then
      "$bin/qxisam" dump "$dir/$name" | grep -v 'pages allocated' | sed "s|$dir/||"
    fi
    echo "$name.DAT $(cksum <"$file")"
  done
}

import() {  # import DIR KIND; run in the background, the process killed is the import itself
  exec "$bin/qximport-batch" --company "$1" "--$2" "$1/samples/${2}_clean.csv" --yes
}

failures=0
started=$(date +%s)
for kind in ap ar; do
  rm -rf "$scratch/ref"
  cp -r "$scratch/base" "$scratch/ref"
  t0=$(date +%s%N)
  (import "$scratch/ref" "$kind" >/dev/null 2>&1)
  span=$((($(date +%s%N) - t0) / 1000000))
  contents "$scratch/ref" >"$scratch/ref.contents"
  echo "== $kind: an uninterrupted import takes ${span} ms"
  for ((i = 1; i <= instants; i++)); do
    rm -rf "$scratch/run"
    cp -r "$scratch/base" "$scratch/run"
    delay=$((RANDOM % (span > 20 ? span * 9 / 10 : 10) + 5))
    import "$scratch/run" "$kind" >"$scratch/first.out" 2>&1 &
    pid=$!
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -9 "$pid" 2>/dev/null && killed=killed || killed="ended first"
    wait "$pid" 2>/dev/null || true
    repair=0
    "$bin/qxisam" repair "$scratch/run" >"$scratch/repair.out" 2>&1 || repair=$?
    second=0
    : >"$scratch/second.out"
    # An import that ended before the kill reached it left nothing to finish; nor did one killed
    # as it exited, once every change was written and its posting record gone (the same import
    # again is then rightly refused: its rows are on file).
    if [[ $killed == killed && ! -e $scratch/run/samples/qximport_$kind.pst ]] &&
        cmp -s "$scratch/ref.contents" <(contents "$scratch/run"); then
      killed="killed after it finished"
    fi
    if [[ $killed == killed ]]; then
      (import "$scratch/run" "$kind") >"$scratch/second.out" 2>&1 || second=$?
    fi
    again=0
    "$bin/qxisam" repair "$scratch/run" >"$scratch/again.out" 2>&1 || again=$?
    check=0
    "$bin/qxisam" check "$scratch/run" >"$scratch/check.out" 2>&1 || check=$?
    contents "$scratch/run" >"$scratch/run.contents"
    verdict=equal
    if ((repair != 0 || second != 0 || again != 0 || check != 0)) ||
        ! cmp -s "$scratch/ref.contents" "$scratch/run.contents" ||
        [[ -e $scratch/run/samples/qximport_$kind.pst ]]; then
      verdict=DIFFERENT
      failures=$((failures + 1))
      diff "$scratch/ref.contents" "$scratch/run.contents" | head -5 || true
      cat "$scratch/repair.out" "$scratch/second.out" | head -10
    fi
    resumed=$(grep -c 'หยุดไปก่อนเสร็จ' "$scratch/second.out" || true)
    mended=$(grep -cE 'rebuilt|flag cleared' "$scratch/repair.out" || true)
    echo "$kind at ${delay} ms: $killed; repair $repair ($mended tables mended), import $second" \
         "(resumed: $resumed), repair again $again, check $check: $verdict"
  done
done
echo "instants: $((2 * instants)); different: $failures; $(($(date +%s) - started)) s"
((failures == 0))
