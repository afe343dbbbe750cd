#!/usr/bin/env bash
# Configures, builds and tests the Win32 part of the Windows program with MinGW-w64, under wine.
# Missing tools fail the run: CI installs them from scripts/packages.txt.
set -euo pipefail
source_dir=${1:?repository} build_dir=${2:?build folder}
missing=()
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres Xvfb cmake ninja; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -x /usr/lib/wine/wine64 ] || missing+=(wine64)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing for the Windows build: ${missing[*]} (install scripts/packages.txt)" >&2
  exit 1
fi
generator=()
[ -f "$build_dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$source_dir/host/windows" -B "$build_dir" "${generator[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchains/mingw-w64-x86_64.cmake"
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error
