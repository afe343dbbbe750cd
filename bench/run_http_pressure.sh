#!/usr/bin/env bash
# kestrel_backend's HTTP layer under big uploads and many idle sockets (bench/http_pressure.cpp), on
# the same private stack and fixture as bench/run_rest_load.sh.
#
#   bench/run_http_pressure.sh [http_pressure arguments, e.g. --idle 1000 --uploads 6 --upload-mb 100]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
build=${KESTREL_BUILD_DIR:-$repo/build}
export REST_LOAD_BIN=${HTTP_PRESSURE_BIN:-$build/bin/http_pressure}
exec bash "$repo/bench/run_rest_load.sh" "$@"
