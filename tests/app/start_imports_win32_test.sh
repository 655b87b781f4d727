#!/bin/bash
# The libraries the Windows programs load before their first line runs, as
# their import tables name them: the command-line programs need the system's
# kernel and the C runtime alone, the window program the window's libraries
# too. The open dialog's comdlg32, and the shell's libraries it brings, wait
# until they are used.
#   start_imports_win32_test.sh OBJDUMP TBL2PDB PDB2TBL KORVEL_CONVERTER
set -uo pipefail
objdump=$1
failures=0

# PROGRAM, then the libraries it may import at start.
imports_only() {
  local program=$1 name
  shift
  local -A allowed=()
  for name in "$@"; do allowed[$name]=1; done
  local names
  names=$("$objdump" -p "$program" | sed -n 's/^\tDLL Name: //p' | tr '[:upper:]' '[:lower:]') ||
    { echo "FAIL: cannot read the imports of $program" >&2; failures=$((failures + 1)); return; }
  [[ -n $names ]] || { echo "FAIL: no imports read from $program" >&2; failures=$((failures + 1)); }
  for name in $names; do
    [[ -n ${allowed[$name]:-} ]] || { echo "FAIL: $(basename "$program") loads $name at start" >&2; failures=$((failures + 1)); }
  done
}

imports_only "$2" kernel32.dll msvcrt.dll
imports_only "$3" kernel32.dll msvcrt.dll
imports_only "$4" kernel32.dll msvcrt.dll comctl32.dll gdi32.dll user32.dll
((failures == 0)) && echo "each program loads only what it needs at start"
exit $((failures != 0))
