#!/bin/bash
# korvel-converter.exe given a list on its command line (a file dropped on its
# icon, "Open with", an association) opens its window on that list, a
# Japanese name too whatever the ANSI code page: the source field holds it and
# the two names come from it.
#   open_list_win32_test.sh PROGRAM.exe WINE
set -uo pipefail
program=$1 wine=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/誕生日 リスト"
printf '2000010119000000x\r\n' >"$work/誕生日 リスト/友達.tbl"
list="Z:${work//\//\\}\\誕生日 リスト\\友達.tbl"
# Explorer starts it from a folder of its own, not the list's.
out=$(cd / && KORVEL_TEST_PRINT_FORM=1 "$wine" "$program" "$list" 2>&1 | tr -d '\r')
for expected in "Edit1"$'\t'"$list" "Edit2"$'\t'"友達" "Edit3"$'\t'"友達.pdb"; do
  grep -qxF -- "$expected" <<<"$out" || fail "the window does not hold \"$expected\"; it holds:"$'\n'"$out"
done
((failures == 0)) && echo "the window opens on the list it is given"
exit $((failures != 0))
