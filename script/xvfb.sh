# Sourced by the scripts that need an X display of their own:
#   start_xvfb BASE SIZE   starts Xvfb on a free-looking display BASE..BASE+99
#                          at SIZE (WxHxD), waits for it, exports DISPLAY and
#                          leaves its process id in $xvfb; the caller's trap
#                          stops it.
start_xvfb() {
  local display=:$(($1 + RANDOM % 100))
  Xvfb "$display" -screen 0 "$2" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
  export DISPLAY=$display
}
