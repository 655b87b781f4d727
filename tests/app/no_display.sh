#!/bin/bash
# The window program where no display can be opened: none set, or one that
# cannot be reached. It says so in the user's language and ends with status 1,
# not with an abort and a core.
set -uo pipefail
program=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
ulimit -c unlimited
failures=0
check() {
  local label=$1 expected=$2
  shift 2
  local err status
  err=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE -u LC_MESSAGES -u LANG "$@" "$program" 2>&1 >/dev/null)
  status=$?
  if [[ $status != 1 || $err != "$expected" ]]; then
    echo "$label: status $status, said: $err" >&2
    failures=$((failures + 1))
  fi
}
english="korvel-converter: error: no display could be opened; the window needs a graphical desktop"
japanese="korvel-converter: エラー: ディスプレイを開けませんでした。このウィンドウにはグラフィカルなデスクトップが必要です"
check "no display" "$english" -u DISPLAY LC_ALL=C.UTF-8
check "unreachable display" "$english" DISPLAY=:9999 LC_ALL=C.UTF-8
check "no display, in Japanese" "$japanese" -u DISPLAY LC_ALL=ja_JP.UTF-8
# The Japanese texts are UTF-8: a terminal of another character set is told in English.
mkdir "$folder/locales" && localedef -f EUC-JP -i ja_JP "$folder/locales/ja_JP.eucJP" || exit 1
check "no display, under EUC-JP" "$english" -u DISPLAY LOCPATH="$folder/locales" LC_ALL=ja_JP.eucJP
if compgen -G 'core*' >/dev/null; then
  echo "a core file was left" >&2
  failures=$((failures + 1))
fi
exit $((failures > 0))
