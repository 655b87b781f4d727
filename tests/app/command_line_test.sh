#!/bin/bash
# korvel-converter answers --help and --version on the terminal, with no
# display to open a window on: command_line_test.sh PROGRAM VERSION
set -uo pipefail
program=$1 version=$2
failures=0
fail() { echo "$*" >&2; failures=$((failures + 1)); }
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u LANGUAGE -u LC_MESSAGES -u LANG QT_QPA_PLATFORM=xcb "$@"; }

out=$(LC_ALL=C.UTF-8 run "$program" --version 2>&1) || fail "--version failed: $out"
[[ $out == "korvel-converter $version" ]] || fail "--version said \"$out\""
for locale in C.UTF-8 ja_JP.UTF-8; do
  out=$(LC_ALL=$locale run "$program" --help 2>&1) || fail "--help under $locale failed: $out"
  case $locale in
    C.UTF-8) first="Usage: korvel-converter [-h|--help] [--version]" ;;
    *) first="使い方: korvel-converter [-h|--help] [--version]" ;;
  esac
  [[ ${out%%$'\n'*} == "$first" ]] || fail "--help under $locale began \"${out%%$'\n'*}\""
  # wc -L counts the columns a terminal gives each line, wide characters as two.
  width=$(printf '%s\n' "$out" | LC_ALL=ja_JP.UTF-8 wc -L)
  ((width <= 80)) || fail "--help under $locale has a line of $width columns"
done
# Under a locale whose character set is not UTF-8 the answer is English.
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
localedef -f EUC-JP -i ja_JP "$locales/ja_JP.eucJP" || fail "cannot build the locale ja_JP.eucJP"
out=$(run LOCPATH="$locales" LC_ALL=ja_JP.eucJP "$program" --help 2>&1) || fail "--help under EUC-JP failed: $out"
[[ ${out%%$'\n'*} == "Usage: korvel-converter [-h|--help] [--version]" ]] || fail "--help under EUC-JP began \"${out%%$'\n'*}\""

# A failed write is said, status 1.
for option in --help --version; do
  err=$(LC_ALL=C.UTF-8 run "$program" "$option" 2>&1 >/dev/full)
  status=$?
  [[ $status == 1 && $err == "korvel-converter: error: cannot write to standard output: No space left on device" ]] ||
    fail "$option to a full disk: status $status, said \"$err\""
done

((failures == 0)) && echo "korvel-converter answers --help and --version without a window"
exit $((failures > 0))
