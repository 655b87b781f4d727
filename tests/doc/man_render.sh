#!/bin/bash
# The manual pages as man shows them on a terminal of 80 columns, in English
# and in Japanese: no warning from groff, and no line past the margin (wide
# characters count two columns).
#   man_render.sh MAN_DIR   (the build's man/, with ja/ in it)
set -uo pipefail
man_dir=$1
warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT
failures=0
for page in tbl2pdb pdb2tbl korvel-converter; do
  for language in en ja; do
    case $language in
      en) file=$man_dir/$page.1 locale=C.UTF-8 ;;
      ja) file=$man_dir/ja/$page.1 locale=ja_JP.UTF-8 ;;
    esac
    shown=$(LC_ALL=$locale MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>"$warnings")
    if [[ -s $warnings ]]; then
      echo "$page(1), $language: $(cat "$warnings")" >&2
      failures=$((failures + 1))
    fi
    width=$(printf '%s\n' "$shown" | LC_ALL=ja_JP.UTF-8 wc -L)
    if ((width > 80)); then
      echo "$page(1), $language: a line of $width columns" >&2
      failures=$((failures + 1))
    fi
  done
done
# The Japanese synopses keep each operand's name whole at any width (groff may
# break between any two kana or kanji).
for columns in 60 66 70 72 76 80 100; do
  for page in tbl2pdb:変換元ファイル pdb2tbl:データベース.pdb; do
    name=${page%%:*} operand=${page#*:}
    synopsis=$(LC_ALL=ja_JP.UTF-8 MANWIDTH=$columns man -E UTF-8 -l "$man_dir/ja/$name.1" 2>/dev/null |
      sed -n '/^書式/,/^説明/p')
    for word in "$operand" 文字コード; do
      [[ $name == pdb2tbl && $word == 文字コード ]] && continue
      grep -qF "$word" <<<"$synopsis" ||
        { echo "$name(1), ja, $columns columns: the synopsis breaks $word" >&2; failures=$((failures + 1)); }
    done
  done
done
((failures == 0)) && echo "the manual pages show without warnings within 80 columns in both languages, synopses unbroken"
exit $((failures > 0))
