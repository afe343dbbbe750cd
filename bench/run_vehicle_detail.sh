#!/usr/bin/env bash
# A vehicle's page at its fullest (bench/vehicle_detail_bench.cpp): starts a private stack, signs one
# owner up through /auth/v1, seeds bench/vehicle_detail_fixture.sql (one vehicle with 60 rows in each
# of its five lists), runs vehicle_detail_bench, and destroys the stack at the end, also when a step fails.
#
#   bench/run_vehicle_detail.sh [vehicle_detail_bench arguments, e.g. --runs 5]
#
# Environment: KESTREL_BUILD_DIR (default build/), or KESTREL_BACKEND_BIN and VEHICLE_DETAIL_BIN;
#              KESTREL_RUN_DIR (default a new folder below TMPDIR) must not exist yet;
#              KESTREL_BENCH_KEEP=1 keeps the stack for profiling.
name=vehicle_detail_bench
bench=${VEHICLE_DETAIL_BIN:-${KESTREL_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)/build}/bin/vehicle_detail_bench}
# shellcheck source=bench/bench_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/bench_stack.sh"

su_psql -v user_id="$user_id" -f "$repo/bench/vehicle_detail_fixture.sql"

echo "run_vehicle_detail: vehicle ready for $email; running vehicle_detail_bench" >&2
run_bench "$@"
