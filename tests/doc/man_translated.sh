#!/bin/bash
# Every paragraph of the English manual pages has its Japanese in doc/man.ja.po:
# one changed in English would otherwise show in English in the Japanese page.
#   man_translated.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/doc/man.ja.po" "$work/man.ja.po"
masters=()
for page in korvel-converter tbl2pdb pdb2tbl; do masters+=(-m "$source_dir/doc/$page.1.in"); done
po4a-updatepo -f man -M UTF-8 "${masters[@]}" -p "$work/man.ja.po" >/dev/null 2>&1 ||
  { echo "po4a-updatepo failed on doc/man.ja.po" >&2; exit 1; }
missing=$( (msgattrib --only-fuzzy --no-obsolete "$work/man.ja.po"; msgattrib --untranslated --no-obsolete "$work/man.ja.po") |
  grep -A3 '^#: ')
if [[ -n $missing ]]; then
  printf 'doc/man.ja.po lacks the Japanese of these paragraphs (README, "Languages", says how to bring them in):\n%s\n' "$missing" >&2
  exit 1
fi
echo "every paragraph of the manual pages is translated in doc/man.ja.po"
