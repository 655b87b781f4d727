#!/bin/bash
# tbl2pdb.exe with its output in a console, as from a command prompt: Wine
# gives a program whose output is a terminal (here the pseudo-terminal of
# `script`) a console of it. A database is never poured onto the screen.
#   console_win32_test.sh TBL2PDB.exe FRIENDS.tbl RUNNER...   (RUNNER: how a Windows program runs)
set -euo pipefail
program=$1 fixture=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"
cp "$fixture" "$work/run/friends.tbl"

failures=0
fail() {
  echo "FAIL: -o $output: $*"
  failures=$((failures + 1))
}

refused() { # OUTPUT MESSAGE
  output=$1
  local command status=0
  command="$(printf '%q ' "${@:3}" "$program" -v -o "$output" friends.tbl) 2>$(printf %q "$work/err")"
  shown=$(cd "$work/run" && script -qec "$command" /dev/null) || status=$?
  [[ $status == 1 ]] || fail "exit status $status, not 1"
  [[ $(cat "$work/err") == "$month"$'\n'"tbl2pdb: error: $2" ]] || fail "said: $(cat "$work/err")"
  # The header's type and creator, had any of the database reached the screen.
  [[ $shown != *BthDKorv* ]] || fail "the database reached the console"
  [[ $(ls -A "$work/run") == friends.tbl ]] || fail "the folder holds: $(ls -A "$work/run")"
}

# -v tells of the fixture's 1999/13/00 as it reads the list, before the output is refused.
month='tbl2pdb: warning: line 8 of "friends.tbl": the month of 1999/13/00 is not 1 to 12; the handheld will show the date wrong'
terminal='will not write the database to a terminal ("%s"); give an output file with -o FILE'
# shellcheck disable=SC2059
for output in - CONOUT\$; do refused "$output" "$(printf "$terminal" "$output")" "$@"; done
refused CON 'the output file "CON" is a device name, not a file; choose another output file' "$@"
((failures == 0)) && echo "all refused"
exit $((failures != 0))
