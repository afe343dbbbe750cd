#!/usr/bin/env bash
# Sets everything up and runs the desktop program against the local stack:
# setup, build into build-run/, start the stack, build the app with the stack's settings, run it.
# Arguments go to kestrel_desktop, except --demo: it first fills in the demo company (scripts/stack.sh
# demo) and prints its owner's address and password for the sign-in screen.
# The stack keeps running afterwards: scripts/stack.sh stop ends it.
set -euo pipefail

demo=0
args=()
for arg in "$@"; do
  if [ "$arg" = --demo ]; then demo=1; else args+=("$arg"); fi
done

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
cd "$repo"
bash scripts/setup.sh

export CCACHE_BASEDIR="$repo"
export KESTREL_RUN_DIR
KESTREL_RUN_DIR=$(realpath -m "${KESTREL_RUN_DIR:-$repo/.run}")
settings="$KESTREL_RUN_DIR/settings.json"
build="$repo/build-run"

generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)

# The app is built with the settings the stack writes, and the stack needs the backend it
# serves: so the backend is built first, then the stack starts, then the app is configured.
if [ -f "$settings" ]; then
  cmake -S . -B "$build" "${generator[@]}" -DKESTREL_SETTINGS="$settings" -DBUILD_TESTING=OFF
else
  cmake -S . -B "$build" "${generator[@]}" -DKESTREL_SETTINGS= -DBUILD_TESTING=OFF
fi
cmake --build "$build" --target kestrel_backend
# The developer's stack asks for the usual local ports (the next free ones when taken).
KESTREL_PG_PORT=${KESTREL_PG_PORT:-54322} KESTREL_BACKEND_PORT=${KESTREL_BACKEND_PORT:-54321} \
  KESTREL_AUTH_PORT=${KESTREL_AUTH_PORT:-9099} KESTREL_HUB_PORT=${KESTREL_HUB_PORT:-4400} \
  KESTREL_LOGGING_PORT=${KESTREL_LOGGING_PORT:-4500} \
  KESTREL_BACKEND_BIN="$build/bin/kestrel_backend" bash scripts/stack.sh start
cmake -S . -B "$build" -DKESTREL_SETTINGS="$settings" -DBUILD_TESTING=OFF
cmake --build "$build"
[ "$demo" = 0 ] || bash scripts/stack.sh demo

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "run: no display; running offscreen" >&2
  export QT_QPA_PLATFORM=offscreen
fi
echo "run: the stack keeps running after the program ends; scripts/stack.sh stop ends it" >&2
exec "$build/bin/kestrel_desktop" ${args[@]+"${args[@]}"}
