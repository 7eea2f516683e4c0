#!/usr/bin/env bash
# Installs what is missing, builds the programs and makes a demo company afresh in ./demo, with a
# start folder ./demo/start whose company list names it. With a display it then starts the
# windowed qximport32 there. Without one it runs the main job through qximport-batch: imports the
# clean payables and receivables files, shows what a file with failing rows gives (the refusal and
# its log), and says how to open the windows.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh release programs
bin=build/release/bin
company=demo

# The program keeps its per-user settings and temporary files below the demo folder, so the
# demo leaves nothing elsewhere. The sample files write amounts with "." and ",".
export APPDATA="$PWD/$company/settings" TEMP="$PWD/$company/temp" LC_NUMERIC=C

# Run the import and tell its exit status in words.
import() {
  local status=0
  "$bin/qximport-batch" --company "$company" "$@" || status=$?
  case $status in
    0) echo "=> posted" ;;
    1) echo "=> refused: nothing posted, see the log" ;;
    2) echo "=> not started" ;;
    3) echo "=> declined: nothing posted" ;;
    4) echo "=> ended by a data error" ;;
    5) echo "=> posting stopped at a number cell" ;;
    *) echo "=> exit status $status" ;;
  esac
  return 0
}

echo
echo "== Making the demo company in ./$company"
rm -rf "$company"
mkdir -p "$company/temp" "$company/settings"
"$bin/qxdemo" "$company"

# The start folder: the program's own start-up files go there, and its company list names the
# demo company, so the company window offers it at once.
mkdir -p "$company/start"
printf 'Demo company;%s\r\n' "$PWD/$company" >"$company/start/USERDRV.INI"

if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
  echo
  echo "== Starting qximport32 in ./$company/start"
  echo "Choose \"Demo company\" and import, for example, $PWD/$company/samples/ap_clean.csv"
  status=0
  (cd "$company/start" && "../../$bin/qximport32") || status=$?
  # 2: the display named could not be reached; the batch demo below runs instead.
  ((status == 2)) || exit "$status"
fi

echo
echo "== Importing the payables file $company/samples/ap_clean.csv"
import --ap "$company/samples/ap_clean.csv" --yes

echo
echo "== Importing the receivables file $company/samples/ar_clean.csv"
import --ar "$company/samples/ar_clean.csv" --yes

echo
echo "== Importing $company/samples/ap_failing.csv, whose rows all fail"
import --ap "$company/samples/ap_failing.csv" --yes
echo "-- $company/samples/qximport_ap.log:"
if command -v iconv >/dev/null; then
  iconv -f CP874 -t UTF-8 "$company/samples/qximport_ap.log" | tr -d '\r'
else
  tr -d '\r' <"$company/samples/qximport_ap.log"
fi

echo
echo "No display here, so the windows were not opened. On a desktop, run this script again, or"
echo "start them by hand:  (cd $company/start && ../../$bin/qximport32)"
echo "Without a desktop they run on a virtual one (they are then seen only in screenshots):"
echo "  (cd $company/start && xvfb-run -a ../../$bin/qximport32)"
