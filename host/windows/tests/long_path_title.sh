#!/usr/bin/env bash
# A companion exe whose full path runs past 260 characters still gets its title from the whole path.
# wine's CreateProcessW refuses such a path, so the copy is started from here.
set -euo pipefail
fixture=${1:?wine_fixture.sh} state=$(realpath -m "${2:?state folder}") probe=${3:?host_probe.exe}
drive_c=$state/prefix/drive_c
folder=long-path-title
windows_path="C:\\$folder"
while [ $(( ${#windows_path} + 22 )) -lt 279 ]; do
  part=$(printf 'f%.0s' $(seq $(( 279 - 22 - ${#windows_path} - 1 > 60 ? 60 : 279 - 22 - ${#windows_path} - 1 ))))
  folder=$folder/$part
  windows_path="$windows_path\\$part"
done
windows_path="$windows_path\\kestrel_companion.exe"
rm -rf "$drive_c/long-path-title"
mkdir -p "$drive_c/$folder"
cp "$probe" "$drive_c/$folder/kestrel_companion.exe"
echo "${#windows_path} characters: $windows_path"
title=$(bash "$fixture" run "$state" "$windows_path" title | tr -d '\r')
rm -rf "$drive_c/long-path-title"
echo "title: $title"
[ "${#windows_path}" -eq 279 ] && [ "$title" = "Kestrel Companion" ]
