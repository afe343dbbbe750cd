#!/usr/bin/env bash
# A throw-away wine for the Win32 tests: start <state>, run <state> <exe> [args], stop <state>.
# start makes a fresh prefix at 144 DPI on its own Xvfb and leaves a persistent wineserver running,
# detached from CTest's pipes (a server holding them would keep CTest waiting); stop ends both.
set -euo pipefail
action=${1:?start, run or stop}
state=$(realpath -m "${2:?state folder}")

wine_dir=/usr/lib/wine
wine64=$wine_dir/wine64
wineserver=$wine_dir/wineserver
for tool in "$wine64" "$wineserver" Xvfb; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (install scripts/packages.txt)" >&2; exit 1; }
done

export WINEPREFIX=$state/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$state/display" ] && export DISPLAY=$(cat "$state/display")

detached() { setsid -f "$@" </dev/null >>"$state/wine.log" 2>&1; }

case $action in
start)
  [ -f "$state/display" ] && bash "$0" stop "$state" || true
  rm -rf "$state"; mkdir -p "$state"
  # A free display number: no lock file and no socket.
  n=90
  while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
  setsid -f Xvfb ":$n" -screen 0 3000x2000x24 -nolisten tcp </dev/null >"$state/xvfb.log" 2>&1
  export DISPLAY=":$n"
  for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.05; done
  [ -e /tmp/.X11-unix/X$n ] || { echo "Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }
  echo ":$n" >"$state/display"

  # First boot writes the prefix; the DPI goes in while no server runs, so the next one reads it.
  "$wine64" wineboot --init </dev/null >>"$state/wine.log" 2>&1
  "$wineserver" -w
  python3 - "$WINEPREFIX/user.reg" <<'PY'
import sys
path = sys.argv[1]
text = open(path, encoding='utf-8').read()
key = '[Control Panel\\\\Desktop]'
at = text.index(key)
line_end = text.index('\n', text.index('\n', at) + 1)
text = text[:line_end + 1] + '"LogPixels"=dword:00000090\n' + text[line_end + 1:]
open(path, 'w', encoding='utf-8').write(text)
PY
  detached "$wineserver" -p
  detached "$wine64" wineboot
  # Wait for the services wineboot starts, so no test waits for them.
  for _ in $(seq 200); do
    "$wine64" cmd /c exit 0 </dev/null >/dev/null 2>&1 && break
    sleep 0.05
  done
  echo "wine ready: $WINEPREFIX on $DISPLAY"
  ;;
run)
  shift 2
  exec "$wine64" "$@"
  ;;
stop)
  "$wineserver" -k 2>/dev/null || true
  if [ -f "$state/display" ]; then
    n=$(cut -c2- "$state/display")
    [ -f /tmp/.X$n-lock ] && kill "$(tr -d ' ' </tmp/.X$n-lock)" 2>/dev/null || true
  fi
  rm -rf "$state"
  ;;
*) echo "unknown action $action" >&2; exit 2 ;;
esac
