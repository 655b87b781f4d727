#!/bin/bash
# Text for people on a Windows console, under the console code pages that
# users have: 932 (Japanese Windows), 65001 (UTF-8) and 437 (US). Wine gives a
# program whose output is a terminal (here the pseudo-terminal of `script`) a
# console of it, and shows what the console holds there as UTF-8.
#   console_text_win32_test.sh TBL2PDB.exe PDB2TBL.exe DATA_DIR WINE
# The list shown on the console is text, whatever the code page; piped from
# the console (`| more`), tbl2pdb's --list is in the console's code page; the
# list that pdb2tbl writes to a pipe stays its bytes. Contacts are shown as
# text too.
set -euo pipefail
tbl2pdb=$1 pdb2tbl=$2 data=$3 wine=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$data/friends.tbl" "$work/friends.tbl"
cp "$data/friends.birthday.pdb" "$work/friends.pdb"
# Wine's own console programs name this system's files from drive Z:.
windows() { printf 'Z:%s' "${1//\//\\}"; }

# 花子 in each code page; 437 has no kanji, and shows them as "?".
declare -A hanako=([932]=89d48e71 [65001]=e88ab1e5ad90 [437]=3f3f)
failures=0
fail() {
  echo "FAIL: code page $page: $*"
  failures=$((failures + 1))
}

# Runs a command line of cmd's after chcp PAGE, in the console of `script`;
# PIPE_TO, when given, reads its standard output on the Linux side.
in_console() { # COMMAND [PIPE_TO]
  local command
  command="$(printf '%q ' "$wine" cmd /c "chcp $page >nul & $1")"
  [[ -n ${2:-} ]] && command+=" | $2"
  (cd "$work" && LC_ALL=C.UTF-8 script -qec "$command" /dev/null) | tr -d '\r'
}

hex="od -An -tx1 | tr -d ' \\n'"

for page in 932 65001 437; do
  for encoding in cp932 utf-8; do
    shown=$(in_console "$(windows "$pdb2tbl") -e $encoding friends.pdb")
    [[ $shown == *$'\n1980/01/02 xx 花子\n????/12/03 xx 田中\n'* ]] || fail "pdb2tbl -e $encoding showed: $shown"
  done
  # Contacts end their lines in CRLF; a console shows each line, and no "\x0D".
  shown=$(in_console "$(windows "$pdb2tbl") --force --to vcard friends.pdb")
  [[ $shown == *$'\nFN:花子\n'* && $shown != *'\x0D'* ]] || fail "pdb2tbl --to vcard showed: $shown"
  piped=$(in_console "$(windows "$tbl2pdb") --list friends.tbl" "$hex")
  # "1980/01/02 " before it, the line feed after.
  [[ $piped == *"313938302f30312f303220${hanako[$page]}0a"* ]] || fail "tbl2pdb --list | gave: $piped"
  piped=$(in_console "$(windows "$pdb2tbl") friends.pdb" "$hex")
  [[ $piped == *"313938302f30312f303220787820${hanako[932]}0a"* ]] || fail "pdb2tbl | gave: $piped"
done
((failures == 0)) && echo "all shown"
exit $((failures != 0))
