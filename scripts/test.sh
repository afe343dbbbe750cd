#!/usr/bin/env bash
# Checks the include rules, sets everything up, builds into build/ and runs every test with CTest.
# Extra arguments go to ctest (e.g. -L unit, -R stack).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
cd "$repo"
# Include rules first: a broken layer stops the run before any build time is spent.
bash scripts/check_includes.sh
bash scripts/setup.sh

export CCACHE_BASEDIR="$repo"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi

generator=()
[ -f build/CMakeCache.txt ] || generator=(-G Ninja)
# Tests build the app unconfigured; they start their own throw-away stack through a CTest fixture.
cmake -S . -B build "${generator[@]}" -DKESTREL_SETTINGS= -DKESTREL_WERROR=ON
cmake --build build

# The conformance tests in backend/conformance/test (node --test) are CTest tests too, so they
# share that fixture's stack: nothing to run for them here.
ctest --test-dir build --output-on-failure --no-tests=error -j"$(nproc)" "$@"

# CI runs the unit and UI tests once more under the address and undefined-behaviour sanitizers, in a
# build of their own (unoptimised: a third of the compile time of an optimised one).
# KESTREL_CI_SANITIZE=1 runs them anywhere, KESTREL_CI_SANITIZE=0 skips them in CI.
if [ "${KESTREL_CI_SANITIZE:-${CI:+1}}" = 1 ]; then
  generator=()
  [ -f build-asan/CMakeCache.txt ] || generator=(-G Ninja)
  cmake -S . -B build-asan "${generator[@]}" -DKESTREL_SETTINGS= -DCMAKE_BUILD_TYPE=Debug \
    -DKESTREL_SANITIZE="address;undefined" -DKESTREL_WERROR=ON -DKESTREL_BUILD_BENCH=OFF \
    -DKESTREL_BUILD_STACK_TESTS=OFF
  cmake --build build-asan
  # The Windows cross build has nothing of the sanitizer build in it: it ran once above.
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j"$(nproc)" -LE 'integration|windows'
fi
