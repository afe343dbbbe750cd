#!/usr/bin/env bash
# The fleet dashboard on a large company (bench/fleet_dashboard_bench.cpp): starts a private stack,
# signs one owner up through /auth/v1, seeds bench/fleet_fixture.sql (500 vehicles, a third alerting,
# 2,000 maintenance rows, 20,000 fuel fills), runs fleet_dashboard_bench, and destroys the stack at
# the end, also when a step fails.
#
#   bench/run_fleet_dashboard.sh [fleet_dashboard_bench arguments, e.g. --runs 5]
#
# Environment: KESTREL_BUILD_DIR (default build/), or KESTREL_BACKEND_BIN and FLEET_DASHBOARD_BIN;
#              KESTREL_RUN_DIR (default a new folder below TMPDIR) must not exist yet;
#              KESTREL_BENCH_KEEP=1 keeps the stack for profiling.
name=fleet_dashboard_bench
bench=${FLEET_DASHBOARD_BIN:-${KESTREL_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)/build}/bin/fleet_dashboard_bench}
# shellcheck source=bench/bench_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/bench_stack.sh"

su_psql -v user_id="$user_id" -f "$repo/bench/fleet_fixture.sql"

echo "run_fleet_dashboard: fleet ready for $email; running fleet_dashboard_bench" >&2
run_bench "$@"
