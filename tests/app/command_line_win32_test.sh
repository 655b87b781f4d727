#!/bin/bash
# korvel-converter.exe, a window program, answers --help and --version where
# it was started from: in a console (here the pseudo-terminal of `script`, of
# which Wine makes one) as text in the user's language whatever the code page,
# and into a file it is redirected to as UTF-8.
#   command_line_win32_test.sh PROGRAM.exe VERSION WINE
set -uo pipefail
program=$1 version=$2 wine=$3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for locale in C.UTF-8 ja_JP.UTF-8; do
  case $locale in
    C.UTF-8) first="Usage: korvel-converter [-h|--help] [--version]" ;;
    *) first="使い方: korvel-converter [-h|--help] [--version]" ;;
  esac
  shown=$(LC_ALL=$locale script -qec "$(printf '%q ' "$wine" "$program" --help)" /dev/null | tr -d '\r') ||
    fail "--help under $locale: exit status $?"
  [[ $shown == *"$first"$'\n'* ]] || fail "--help under $locale showed: $shown"
done
LC_ALL=ja_JP.UTF-8 "$wine" "$program" --version >"$work/out" 2>"$work/err" || fail "--version into a file failed"
[[ $(cat "$work/out") == "korvel-converter $version" && ! -s $work/err ]] ||
  fail "--version into a file gave: $(cat "$work/out" "$work/err")"
((failures == 0)) && echo "all answered"
exit $((failures != 0))
