#!/bin/bash
# Runs a window test program under Wine with the screen at another DPI:
#   at_dpi.sh DPI WINEPREFIX WINE64 PROGRAM.exe
set -euo pipefail
dpi=$1 prefix=$2 wine=$3 program=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=$prefix WINEDEBUG=-all KORVEL_TEST_DPI=$dpi
# Its wineserver goes with the run, not seconds later while CTest waits for its output.
trap '"$(dirname "$wine")/wineserver64" -k 2>/dev/null || true' EXIT
"$root/script/wine_prefix"
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
"$wine" "$program"
