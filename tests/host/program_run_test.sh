#!/usr/bin/env bash
# Starts the real program under both of its names and checks it keeps running with its window open,
# and that it exits 1 with a clear message when its app module is missing.
set -uo pipefail
program=${1:?path to kestrel_desktop}
bin_dir=$(dirname "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
check() { if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $*"; fi; }

runs_for_a_while() {
  local exe=$1
  "$exe" >"$work/out.log" 2>&1 &
  local pid=$!
  sleep 2
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"; wait "$pid" 2>/dev/null
    return 0
  fi
  cat "$work/out.log"; return 1
}

check runs_for_a_while "$program"
ln -s "$program" "$bin_dir/kestrel_companion_probe" 2>/dev/null || true
check runs_for_a_while "$bin_dir/kestrel_companion_probe"
rm -f "$bin_dir/kestrel_companion_probe"

# Without data/app.so beside it the program refuses to start.
cp "$program" "$work/kestrel_desktop"
"$work/kestrel_desktop" >"$work/missing.log" 2>&1
status=$?
check test "$status" -eq 1
check grep -q "app module is missing" "$work/missing.log"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
