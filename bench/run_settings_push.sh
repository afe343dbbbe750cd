#!/usr/bin/env bash
# The bytes of a settings save (bench/settings_push_bench.cpp): starts a private stack, signs one
# owner up through /auth/v1, gives them a company, runs settings_push_bench and destroys the stack
# at the end, also when a step fails.
#
#   bench/run_settings_push.sh
#
# Environment: KESTREL_BUILD_DIR (default build/), or KESTREL_BACKEND_BIN and SETTINGS_PUSH_BIN;
#              KESTREL_RUN_DIR (default a new folder below TMPDIR) must not exist yet.
name=settings_push_bench
bench=${SETTINGS_PUSH_BIN:-${KESTREL_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)/build}/bin/settings_push_bench}
# shellcheck source=bench/bench_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/bench_stack.sh"

su_psql -v user_id="$user_id" <<'SQL'
insert into public.companies (user_id, name) values (:'user_id'::uuid, 'Settings Push (Pty) Ltd');
SQL

echo "run_settings_push: company ready for $email; running settings_push_bench" >&2
run_bench "$@"
