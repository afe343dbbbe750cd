#!/usr/bin/env bash
# The deal pipeline of a busy company (bench/deals_pipeline_bench.cpp): starts a private stack, signs
# one owner up through /auth/v1, gives them a company with 2,000 deals over the six stages
# (bench/deals_fixture.sql, as the database superuser), runs deals_pipeline_bench offscreen, and
# destroys the stack at the end, also when a step fails.
#
#   bench/run_deals_pipeline.sh [deals_pipeline_bench arguments, e.g. --runs 5]
#
# Environment: KESTREL_BUILD_DIR (default build/), or KESTREL_BACKEND_BIN and DEALS_PIPELINE_BIN;
#              KESTREL_RUN_DIR (default a new folder below TMPDIR) must not exist yet;
#              DEAL_COUNT (default 2000); KESTREL_BENCH_KEEP=1 keeps the stack for profiling.
name=deals_pipeline_bench
bench=${DEALS_PIPELINE_BIN:-${KESTREL_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)/build}/bin/deals_pipeline_bench}
count=${DEAL_COUNT:-2000}
# shellcheck source=bench/bench_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/bench_stack.sh"

su_psql -v user_id="$user_id" -v count="$count" -f "$repo/bench/deals_fixture.sql"

echo "run_deals_pipeline: $count deals ready for $email; running deals_pipeline_bench" >&2
run_bench "$@"
