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
((failures == 0)) && echo "the catalogue check passes the catalogue and refuses broken ones"
exit $((failures > 0))
