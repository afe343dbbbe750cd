#!/usr/bin/env bash
# Every host/ and engine/ source through the Windows compiler, Q_OS_WIN branches on, against the
# system's (Linux-configured) Qt 6 headers: a compile check only, no moc and no link.
set -uo pipefail
source_dir=${1:?repository} qt_include=${2:?Qt include folder}
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null || { echo "missing: $compiler (install scripts/packages.txt)" >&2; exit 1; }
[ -d "$qt_include/QtCore" ] || { echo "missing Qt headers in $qt_include" >&2; exit 1; }
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Werror -Wno-attributes
  -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0A00
  -I"$source_dir" -I"$qt_include" -I"$qt_include/QtCore" -I"$qt_include/QtGui" -I"$qt_include/QtWidgets")
failures=$(mktemp -d)
trap 'rm -rf "$failures"' EXIT
check() {
  local file=$1 extra=()
  case $file in "$source_dir"/engine/*) extra=(-DKESTREL_ENGINE_BUILD) ;; esac
  if ! "$compiler" "${flags[@]}" "${extra[@]}" "$file"; then
    echo "FAILED: ${file#"$source_dir"/}"
    touch "$failures/$(basename "$file")"
  fi
}
# Four at a time: each is a full parse of the Qt headers.
checked=0
for file in "$source_dir"/host/*.cpp "$source_dir"/engine/*.cpp; do
  [ "$(jobs -rp | wc -l)" -ge 4 ] && wait -n
  check "$file" &
  checked=$((checked + 1))
done
wait
failed=$(find "$failures" -type f | wc -l)
echo "$checked sources checked, $failed failed"
[ "$checked" -gt 0 ] && [ "$failed" -eq 0 ]
