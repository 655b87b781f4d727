#!/bin/bash
# The desktop entry's command line, as a file manager runs it for one list
# ("Open with"), gives a window whose source field holds that list and whose
# names are taken from it: open_with_test.sh PROGRAM DESKTOP_ENTRY
# The window needs a display (or QT_QPA_PLATFORM=offscreen).
set -uo pipefail
program=$1 entry=$2
failures=0
fail() { echo "$*" >&2; failures=$((failures + 1)); }

exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ $exec_line == *' %f' ]] || { echo "the entry's Exec line takes no file: $exec_line" >&2; exit 1; }
read -ra words <<<"${exec_line% %f}"
[[ ${words[0]} == korvel-converter ]] || fail "the entry runs ${words[0]}, not korvel-converter"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/誕生日 リスト"
list="$folder/誕生日 リスト/友達.tbl"
printf '2000010119000000友達\n' >"$list"
# A file manager starts it from a folder of its own, not the list's.
out=$(cd / && KORVEL_TEST_PRINT_FORM=1 "$program" "${words[@]:1}" "$list" 2>&1)
status=$?
((status == 0)) || fail "the window program ended with status $status: $out"
for expected in "Edit1"$'\t'"$list" "Edit2"$'\t'"友達" "Edit3"$'\t'"友達.pdb"; do
  grep -qxF -- "$expected" <<<"$out" || fail "the window does not hold \"$expected\"; it holds:"$'\n'"$out"
done

((failures == 0)) && echo "the desktop entry opens the window on the list it is given"
exit $((failures > 0))
