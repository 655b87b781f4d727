#!/bin/bash
# The catalogue check: the real catalogue passes it, and broken ones are refused
# with the entry and the fault named.
#   catalogue_test.sh PYTHON CATALOGUE_DIR FIXTURE_DIR
set -uo pipefail
python=$1 catalogue=$2 fixtures=$3
check() { "$python" "$catalogue/catalogue.py" --check "$@" 2>&1; }
failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

out=$(check "$catalogue/en.po" "$catalogue/ja.po") || fail "the catalogue fails its check: $out"
[[ -z $out ]] || fail "the catalogue's check says: $out"

# Each case: the Japanese fixture | what the check must say.
while IFS='|' read -r fixture expected; do
  if out=$(check "$fixtures/en.po" "$fixtures/$fixture"); then
    fail "$fixture: accepted"
  elif [[ $out != "$expected" ]]; then
    fail "$fixture: said \"$out\", expected \"$expected\""
  fi
done <<'CASES'
ja_missing_entry.po|catalogue: Wrote: only in the English catalogue
ja_other_placeholder.po|catalogue: CannotOpen: the Japanese text has placeholders ['file', 'reason'], the source ['path', 'reason']
ja_untranslated.po|catalogue: CannotOpen: the Japanese text is missing
CASES
# The Japanese texts say ディレクトリ as Linux does, フォルダー as Windows does.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for words in linux windows; do
  flag=()
  [[ $words == windows ]] && flag=(--windows)
  "$python" "$catalogue/catalogue.py" "${flag[@]}" "$catalogue/en.po" "$catalogue/ja.po" "$out/ids.h" "$out/$words.inc" ||
    fail "$words: the table was not written"
done
# The octal escapes of UTF-8 in the table: ディレクトリ, フォルダー.
directory='\\343\\203\\207\\343\\202\\243\\343\\203\\254\\343\\202\\257\\343\\203\\210\\343\\203\\252'
folder='\\343\\203\\225\\343\\202\\251\\343\\203\\253\\343\\203\\200\\343\\203\\274'
grep -q "CannotCreateTemporary" "$out/linux.inc" || fail "the table lacks CannotCreateTemporary"
[[ $(grep CannotCreateTemporary "$out/linux.inc" | grep -c "$directory") == 1 ]] || fail "Linux's table does not say ディレクトリ"
grep -q "$folder" "$out/linux.inc" && fail "Linux's table says フォルダー"
[[ $(grep CannotCreateTemporary "$out/windows.inc" | grep -c "$folder") == 1 ]] || fail "Windows's table does not say フォルダー"
grep -q "$directory" "$out/windows.inc" && fail "Windows's table says ディレクトリ"

((failures == 0)) && echo "the catalogue check passes the catalogue and refuses broken ones"
exit $((failures > 0))
