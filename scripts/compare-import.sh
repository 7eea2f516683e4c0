#!/usr/bin/env bash
# Shows that two builds import alike: scripts/compare-import.sh OLD_BIN_DIR NEW_BIN_DIR
#
# With each build in turn (qxdemo and qximport-batch from the given folder) it makes the demo
# company, once as it comes and once with --rows 3000, and imports into it the clean payables and
# receivables samples, the failing ones, and the clean ones a second time (every row then already
# on file). Every run happens in the same folder, so paths in messages and logs are alike; what
# each run printed and its exit status are kept in a transcript. Then every file the two builds
# left (tables, flat files, logs, settings, transcripts) is compared byte for byte with cmp.
# One exception: a dialog file (NAME.DIA) records which station slot the last opener took, and
# that slot is chosen at random on every open, so two runs of one build differ there too. A
# dialog file is compared by its length and by how many times each byte value occurs in it,
# which a different slot leaves unchanged.
# Exits 0 when everything is identical, 1 otherwise.
set -euo pipefail

if (($# != 2)); then
  echo "usage: scripts/compare-import.sh OLD_BIN_DIR NEW_BIN_DIR" >&2
  exit 2
fi
old_bin=$(cd "$1" && pwd)
new_bin=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qxcompare.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export LC_NUMERIC=C

# run_set BIN_DIR NAME DEMO_ARGS...: one build's imports into $scratch/run, kept as $scratch/NAME.
run_set() {
  local bin=$1 name=$2
  shift 2
  local run=$scratch/run company=$scratch/run/company
  rm -rf "$run"
  mkdir -p "$run/settings" "$run/temp"
  local transcript=$run/transcript
  export APPDATA=$run/settings TEMP=$run/temp
  local status=0
  "$bin/qxdemo" "$company" "$@" >>"$transcript" 2>&1 || status=$?
  echo "qxdemo $* -> $status" >>"$transcript"
  local kind sample n=0
  mkdir -p "$run/logs"
  for step in ap:ap_clean ar:ar_clean ap:ap_failing ar:ar_failing ap:ap_clean ar:ar_clean; do
    kind=${step%%:*}
    sample=${step#*:}
    status=0
    "$bin/qximport-batch" --company "$company" "--$kind" "$company/samples/$sample.csv" --yes \
      >>"$transcript" 2>&1 || status=$?
    echo "qximport-batch --$kind $sample.csv -> $status" >>"$transcript"
    # Each import writes the log of its kind afresh: keep every one.
    n=$((n + 1))
    if [[ -f $company/samples/qximport_$kind.log ]]; then
      mv "$company/samples/qximport_$kind.log" "$run/logs/$n-$sample.log"
    fi
  done
  mv "$run" "$scratch/$name"
}

# same_file A B: byte for byte, or for a dialog file as said above.
same_file() {
  if [[ $1 == *.DIA ]]; then
    cmp -s <(od -An -v -tu1 "$1" | tr -s ' ' '\n' | sort | uniq -c) \
           <(od -An -v -tu1 "$2" | tr -s ' ' '\n' | sort | uniq -c)
  else
    cmp -s "$1" "$2"
  fi
}

differences=0
for variant in "" "--rows 3000"; do
  # shellcheck disable=SC2086
  run_set "$old_bin" old $variant
  # shellcheck disable=SC2086
  run_set "$new_bin" new $variant
  files=0
  while IFS= read -r -d '' file; do
    files=$((files + 1))
    if ! same_file "$scratch/old/$file" "$scratch/new/$file"; then
      echo "differs: $file (qxdemo ${variant:-as it comes})"
      differences=$((differences + 1))
    fi
  done < <(cd "$scratch/old" && find . -type f -print0)
  extra=$(comm -13 <(cd "$scratch/old" && find . -type f | sort) \
                   <(cd "$scratch/new" && find . -type f | sort))
  if [[ -n $extra ]]; then
    echo "only in the new build's run (qxdemo ${variant:-as it comes}):" $extra
    differences=$((differences + 1))
  fi
  echo "qxdemo ${variant:-as it comes}: $files files compared; exit statuses:"
  grep -- ' -> ' "$scratch/old/transcript" | sed 's/^/  /'
  rm -rf "$scratch/old" "$scratch/new"
done

if ((differences)); then
  echo "DIFFERENT: $differences difference(s)"
  exit 1
fi
echo "IDENTICAL"
