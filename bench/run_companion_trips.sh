#!/usr/bin/env bash
# Trips by companion over 20,000 trips (bench/companion_trips_bench.cpp): starts a private stack,
# signs one owner up through /auth/v1, seeds bench/companion_trips_fixture.sql, runs
# companion_trips_bench, and destroys the stack at the end, also when a step fails.
#
#   bench/run_companion_trips.sh [companion_trips_bench arguments, e.g. --runs 5]
#
# Environment: KESTREL_BUILD_DIR (default build/), or KESTREL_BACKEND_BIN and COMPANION_TRIPS_BIN;
#              KESTREL_RUN_DIR (default a new folder below TMPDIR) must not exist yet;
#              KESTREL_BENCH_KEEP=1 keeps the stack for profiling.
name=companion_trips_bench
bench=${COMPANION_TRIPS_BIN:-${KESTREL_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)/build}/bin/companion_trips_bench}
# shellcheck source=bench/bench_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/bench_stack.sh"

su_psql -v user_id="$user_id" -f "$repo/bench/companion_trips_fixture.sql"

echo "run_companion_trips: 20,000 trips ready for $email; running companion_trips_bench" >&2
run_bench "$@"
