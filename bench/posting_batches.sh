#!/usr/bin/env bash
# Posting with and without write batches, side by side in one run:
#   bench/posting_batches.sh [--rows N] [--rounds R] [--bin DIR] [--dir DIR] [--kinds "ap ar"]
#
# For each kind it makes one demo company with N generated rows (qxdemo --rows N), copies it
# twice, and imports the clean sample into one copy with --no-batching (a lock and a commit per
# call, as when another station uses the tables) and into the other with write batches (the
# default), alone on the company. Before each timed import it waits until the disk has written
# back everything earlier work left dirty (sync), so that neither pass pays for the other's
# writes; and it runs R rounds (default 2), the per-call pass first in odd rounds and the batched
# pass first in even ones, so that neither order is favoured. Each round is printed, then the
# sums over all rounds. It prints the posting time of each, rows per second and the
# ratio, the processor time each posting used and its ratio (the figure to trust on a machine
# that other work keeps busy, where the wall-clock time also counts the waits for a processor),
# and then compares the two company directories file by file: they must be identical
# (a dialog file by its length and byte counts, since its station slot is drawn at random).
# Exits 1 when an import fails or the directories differ. The scratch directory (--dir, default
# $TMPDIR or /tmp) should lie on the disk the company would, not in memory.
set -euo pipefail

rows=100000
rounds=2
bin=$(cd "$(dirname "$0")/.." && pwd)/build/release/bin
base=${TMPDIR:-/tmp}
kinds="ap ar"
while (($#)); do
  case $1 in
    --rows) rows=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --bin) bin=$(cd "$2" && pwd); shift 2 ;;
    --dir) base=$2; shift 2 ;;
    --kinds) kinds=$2; shift 2 ;;
    *) echo "usage: bench/posting_batches.sh [--rows N] [--rounds R] [--bin DIR] [--dir DIR] [--kinds \"ap ar\"]" >&2
       exit 2 ;;
  esac
done
scratch=$(mktemp -d "$base/qxbatches.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export LC_NUMERIC=C APPDATA=$scratch/settings TEMP=$scratch/temp
mkdir -p "$APPDATA" "$TEMP"

# post_seconds TRANSCRIPT [PHASE]: the posting time (or the phase's) qximport-batch --timings
# printed.
post_seconds() { awk -v phase="${2:-post}" '$1 == "Timing:" && $2 == phase { print $3 }' "$1"; }

# same_file A B: byte for byte, or for a dialog file by length and byte counts.
same_file() {
  if [[ $1 == *.DIA ]]; then
    cmp -s <(od -An -v -tu1 "$1" | tr -s ' ' '\n' | sort | uniq -c) \
           <(od -An -v -tu1 "$2" | tr -s ' ' '\n' | sort | uniq -c)
  else
    cmp -s "$1" "$2"
  fi
}

failures=0
echo "rows: $rows"
for kind in $kinds; do
  "$bin/qxdemo" "$scratch/made" --rows "$rows" >/dev/null
  sum_a=0 sum_b=0 sum_ac=0 sum_bc=0
  for ((round = 1; round <= rounds; round++)); do
    order="per-call batched"
    ((round % 2 == 0)) && order="batched per-call"
    for mode in $order; do
      rm -rf "$scratch/$mode"
      cp -r "$scratch/made" "$scratch/$mode"
      flag=()
      [[ $mode == per-call ]] && flag=(--no-batching)
      sync
      status=0
      "$bin/qximport-batch" --company "$scratch/$mode" --$kind "$scratch/$mode/samples/${kind}_clean.csv" \
        --yes --timings "${flag[@]}" 2>"$scratch/$mode.out" || status=$?
      if ((status != 0)); then
        echo "$kind $mode: qximport-batch exited with $status" >&2
        cat "$scratch/$mode.out" >&2
        failures=$((failures + 1))
      fi
    done
    per_call=$(post_seconds "$scratch/per-call.out")
    batched=$(post_seconds "$scratch/batched.out")
    per_call_cpu=$(post_seconds "$scratch/per-call.out" post-cpu)
    batched_cpu=$(post_seconds "$scratch/batched.out" post-cpu)
    awk -v k="$kind" -v r="$round" -v o="$order" -v n="$rows" -v a="$per_call" -v b="$batched" \
        -v ac="$per_call_cpu" -v bc="$batched_cpu" 'BEGIN {
      printf "%s round %d (%s):\n", k, r, o
      printf "  a lock per call: %8.3f s %9.0f rows/s   processor %8.3f s\n", a, n / a, ac
      printf "  write batches:   %8.3f s %9.0f rows/s   processor %8.3f s\n", b, n / b, bc
      printf "  write batches: %.2f times as fast, %.2f times less processor time\n", a / b, ac / bc
    }'
    read -r sum_a sum_b sum_ac sum_bc < <(awk -v a="$per_call" -v b="$batched" -v ac="$per_call_cpu" \
      -v bc="$batched_cpu" -v sa="$sum_a" -v sb="$sum_b" -v sac="$sum_ac" -v sbc="$sum_bc" \
      'BEGIN { print sa + a, sb + b, sac + ac, sbc + bc }')
  done
  awk -v k="$kind" -v n="$((rows * rounds))" -v a="$sum_a" -v b="$sum_b" -v ac="$sum_ac" -v bc="$sum_bc" 'BEGIN {
    printf "%s posting, a lock per call: %8.3f s %9.0f rows/s   processor %8.3f s\n", k, a, n / a, ac
    printf "%s posting, write batches:   %8.3f s %9.0f rows/s   processor %8.3f s\n", k, b, n / b, bc
    printf "%s write batches: %.2f times as fast, %.2f times less processor time\n", k, a / b, ac / bc
  }'
  grep -h "write batches" "$scratch/batched.out" | sed "s/^Timing: /$kind batched: /"
  differences=0
  while IFS= read -r -d '' file; do
    if ! same_file "$scratch/per-call/$file" "$scratch/batched/$file"; then
      echo "$kind: differs: $file"
      differences=$((differences + 1))
    fi
  done < <(cd "$scratch/per-call" && find . -type f -print0)
  ((differences == 0)) && echo "$kind: the two company directories are identical"
  failures=$((failures + differences))
  rm -rf "$scratch/made" "$scratch/per-call" "$scratch/batched"
done
exit $((failures > 0))
