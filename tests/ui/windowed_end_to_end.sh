#!/usr/bin/env bash
# The windowed program as a person uses it, on a virtual display, keys typed with xdotool:
#   1. in a start folder whose company list names the demo company: choose it with Enter, type
#      the clean payables sample's path, "&Next >", answer "&Yes", see the finish message,
#      close; then every table of the company checks clean with qxisam;
#   2. the same with the failing sample: the refusal, then the import log window with its lines.
# Screenshots of what is seen go into SCREENSHOT_DIR (e2e_*.png).
#
#   windowed_end_to_end.sh BIN_DIR SCREENSHOT_DIR
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

bin=$(cd "$1" && pwd)
mkdir -p "$2"
shots=$(cd "$2" && pwd)
rm -f "$shots"/e2e_*.png
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$shots"
# In the sanitizer build: what the desktop's libraries keep for the life of the process is not
# the program's leak.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/qt_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qxwindowed.XXXXXX")
xvfb_pid=
program_pid=
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and writes it to the file. -noreset keeps it
# from resetting when its last client leaves, which a program starting just then could not reach.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $scratch/display ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$scratch/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

company=$scratch/company
mkdir -p "$scratch/start" "$scratch/settings" "$scratch/temp"
export APPDATA=$scratch/settings TEMP=$scratch/temp LC_NUMERIC=C
"$bin/qxdemo" "$company" >/dev/null
printf 'Demo company;%s\r\n' "$company" >"$scratch/start/USERDRV.INI"

fail() {
  echo "FAILED: $*"
  screenshot failure
  exit 1
}

screenshot() {
  if command -v import >/dev/null; then import -window root "$shots/e2e_$1.png" 2>/dev/null || true; fi
}

# wait_for TITLE_REGEX: the id of the first window so titled, waiting up to 30 s.
wait_for() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    if [[ -n $id ]]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# press TITLE_REGEX KEY...: focuses the window so titled and types the keys.
press() {
  local title=$1 id
  shift
  id=$(wait_for "$title") || fail "no window titled $title"
  xdotool windowfocus --sync "$id"
  sleep 0.2
  xdotool key --delay 50 "$@"
}

# run_import SAMPLE: starts the program, chooses the company and starts SAMPLE's import.
run_import() {
  (cd "$scratch/start" && exec "$bin/qximport32") &
  program_pid=$!
  press '^Select Directory$' Return
  local main
  main=$(wait_for "^$company\$") || fail "the main window did not open"
  xdotool windowfocus --sync "$main"
  sleep 0.2
  xdotool type --delay 5 "$company/samples/$1"
  xdotool key Return
}

# close_program: closes the main window with "&Close" and expects exit status 0.
close_program() {
  press "^$company\$" alt+c
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  ((status == 0)) || fail "qximport32 ended with status $status"
}

echo "== importing ap_clean.csv through the windows"
run_import ap_clean.csv
wait_for '^Confirm$' >/dev/null || fail "the question before posting was not asked"
sleep 0.5  # mapped is not yet painted
screenshot question
press '^Confirm$' Return
wait_for '^Information$' >/dev/null || fail "the finish message did not come"
sleep 0.5
screenshot finished
press '^Information$' Return
close_program
"$bin/qxisam" check "$company" >"$scratch/check.txt" || fail "qxisam check: $(cat "$scratch/check.txt")"
grep -q 'APFILE02: [1-9]' "$scratch/check.txt" || fail "no payables document was posted"

echo "== importing ap_failing.csv through the windows"
run_import ap_failing.csv
press '^Error$' Return
log_window=$(wait_for 'qximport_ap.log') || fail "the import log window did not open"
sleep 0.5
screenshot import_log
[[ $(tr -d '\r' <"$company/samples/qximport_ap.log" | wc -l) -gt 0 ]] || fail "the log is empty"
close_program
echo "PASSED: the windowed import posted, checked clean, and a refused one showed its log"
