#!/usr/bin/env bash
# Installs what building, running and testing Kestrel SA needs: the Debian packages in
# scripts/packages.txt and the pinned npm tools. Safe to run again; quick when all is there.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
package_list="$repo/scripts/packages.txt"
# Folders holding a package.json and a committed package-lock.json.
npm_folders=(tools/identity-emulator backend/conformance)
min_node_major=20

say() { printf 'setup: %s\n' "$*"; }
die() { printf 'setup: %s\n' "$*" >&2; exit 1; }

wanted=()
while read -r line; do
  line=${line%%#*}
  line=${line//[[:space:]]/}
  [ -n "$line" ] && wanted+=("$line")
done < "$package_list"
command -v node >/dev/null 2>&1 || wanted+=(nodejs npm)

# One dpkg-query for all: it prints nothing for a package it has never heard of.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)

missing=()
for p in "${wanted[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    die "these Debian packages are missing and neither root nor sudo is at hand; install them as root:
  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  fi
  say "installing ${missing[*]}"
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

command -v node >/dev/null 2>&1 || die "node is still missing after installing nodejs"
command -v npm >/dev/null 2>&1 || die "npm is missing; install the npm package (or a Node.js $min_node_major+ that ships it)"
node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt "$min_node_major" ]; then
  die "node $(node --version) is too old: Node.js $min_node_major or newer is needed (the identity emulator and the conformance client require it). Install a newer Node.js and run scripts/setup.sh again."
fi

# npm ci wipes and refills node_modules, so skip it while the stamp shows the lockfile it came from.
for folder in "${npm_folders[@]}"; do
  dir="$repo/$folder"
  [ -f "$dir/package-lock.json" ] || die "$folder/package-lock.json is missing"
  want=$(sha256sum "$dir/package-lock.json" "$dir/package.json" | cut -d' ' -f1 | tr -d '\n')
  stamp="$dir/node_modules/.kestrel-lock-stamp"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    continue
  fi
  say "npm ci in $folder"
  # No install scripts: nothing here needs them, and some would try to download prebuilt binaries.
  (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) \
    || die "npm ci failed in $folder"
  printf '%s' "$want" > "$stamp"
done

say "ready"
