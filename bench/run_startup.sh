#!/usr/bin/env bash
# Start-up of kestrel_desktop against a running local stack: process start to the first painted frame
# of the sign-in screen, median of 10 runs, with the program's own start-up marks on the way
# (bench/startup_bench.py).
#
#   bench/run_startup.sh [--runs N]
#
# The program: KESTREL_DESKTOP_BIN, else build-run/bin/kestrel_desktop (built against the stack by
# scripts/run.sh), else build/bin/kestrel_desktop (an unconfigured build: it skips the backend's start).
# The stack: the one in KESTREL_RUN_DIR (default .run) when it runs; otherwise this script starts it
# and stops it again at the end.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
say() { echo "run_startup: $*" >&2; }

desktop=${KESTREL_DESKTOP_BIN:-}
if [ -z "$desktop" ]; then
  for candidate in "$repo/build-run/bin/kestrel_desktop" "$repo/build/bin/kestrel_desktop"; do
    [ -x "$candidate" ] && { desktop=$candidate; break; }
  done
fi
[ -n "$desktop" ] && [ -x "$desktop" ] || { say "no kestrel_desktop (cmake --build build --target kestrel_desktop)"; exit 2; }
command -v python3 >/dev/null 2>&1 || { say "python3 not found"; exit 2; }

export KESTREL_RUN_DIR=${KESTREL_RUN_DIR:-$repo/.run}
started_here=0
if ! bash "$repo/scripts/stack.sh" status >/dev/null 2>&1; then
  export KESTREL_BACKEND_BIN=${KESTREL_BACKEND_BIN:-$(dirname "$desktop")/kestrel_backend}
  bash "$repo/scripts/stack.sh" start
  started_here=1
fi
stop_stack() { [ "$started_here" = 0 ] || bash "$repo/scripts/stack.sh" stop >/dev/null 2>&1 || true; }
trap stop_stack EXIT

[[ $desktop == */build-run/* ]] || say "$desktop is an unconfigured build unless it was built with the stack's settings"
python3 "$repo/bench/startup_bench.py" "$desktop" "$@"
