#!/bin/bash
# Runs the bash completions of tbl2pdb and pdb2tbl on typed command lines and
# checks what they offer: completion_test.sh COMPLETION_FILE...
set -uo pipefail
for file in "$@"; do source "$file"; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir lists && touch friends.tbl notes.txt old.pdb phone.VCF family.ics google.Csv
failures=0
# Each case: the words typed so far (the last one being completed) | the replies, sorted.
while IFS='|' read -r typed expected; do
  read -ra typedWords <<<"$typed"
  # As bash does (COMP_WORDBREAKS): "=" is a word of its own.
  COMP_WORDS=()
  for word in "${typedWords[@]}"; do
    while [[ $word == *=* ]]; do
      [[ -n ${word%%=*} ]] && COMP_WORDS+=("${word%%=*}")
      COMP_WORDS+=("=")
      word=${word#*=}
    done
    [[ -n $word ]] && COMP_WORDS+=("$word")
  done
  [[ $typed == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "_${COMP_WORDS[0]}" 2>/dev/null
  actual=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | xargs)
  if [[ $actual != "$expected" ]]; then
    echo "\"$typed\": offered \"$actual\", expected \"$expected\"" >&2
    failures=$((failures + 1))
  fi
done <<'CASES'
tbl2pdb --k|--kind
tbl2pdb -|--date-order --encoding --from --help --kind --list --name --output --space --verbose --version -e -h -k -n -o -v
tbl2pdb --from |auto csv icalendar list vcard
tbl2pdb --space=|ideographic keep underscore
tbl2pdb --date-order |dmy mdy
tbl2pdb -e |auto cp932 utf-16 utf-8
tbl2pdb --encoding=utf|utf-16 utf-8
tbl2pdb -k |anniversary birthday
tbl2pdb --kind a|anniversary
tbl2pdb --kind=b|birthday
tbl2pdb --kind=a|anniversary
tbl2pdb --kind=|anniversary birthday
tbl2pdb --output=|lists old.pdb
tbl2pdb --output=o|old.pdb
tbl2pdb --name=|
tbl2pdb -n |
tbl2pdb |family.ics friends.tbl google.Csv lists phone.VCF
tbl2pdb -o |lists old.pdb
pdb2tbl -|--encoding --force --help --info --output --to --version -e -h -o
pdb2tbl -e |cp932 utf-8
pdb2tbl --to |csv icalendar list vcard
pdb2tbl |lists old.pdb
pdb2tbl -o |family.ics friends.tbl google.Csv lists phone.VCF
pdb2tbl --output=|family.ics friends.tbl google.Csv lists phone.VCF
pdb2tbl --output=f|family.ics friends.tbl
pdb2tbl --info o|old.pdb
CASES
((failures == 0)) && echo "the completions offer what they should"
exit $((failures > 0))
