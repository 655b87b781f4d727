# shellcheck shell=bash
# Sourced by the scripts that need an X display of their own:
#   start_xvfb SIZE   starts Xvfb at SIZE (WxHxD) on a display number that it
#                     finds free itself, waits until it accepts clients,
#                     exports DISPLAY and leaves its process id in $xvfb; the
#                     caller's trap stops it. Fails, saying why, when no
#                     display could be started.
# The server reports its display through -displayfd only once it listens, so
# DISPLAY never names another server that happens to hold a number.
start_xvfb() {
  local ready log number=
  ready=$(mktemp) log=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$ready" >"$log" 2>&1 &
  xvfb=$!
  for _ in $(seq 200); do
    IFS= read -r number <"$ready" && break
    number=
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -z $number ]] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb could not start a display:" >&2
    tail -n 5 "$log" >&2
    kill "$xvfb" 2>/dev/null || true
    rm -f "$ready" "$log"
    return 1
  fi
  rm -f "$ready" "$log"
  export DISPLAY=:$number
}
