#!/usr/bin/env bash
# The deal pipeline of a busy company (bench/deals_pipeline_bench.cpp): starts a private stack, signs
# one owner up through /auth/v1, gives them a company with 2,000 deals over the six stages (inserted
# as the database superuser), runs deals_pipeline_bench offscreen, and destroys the stack at the end,
# also when a step fails.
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

su_psql -v user_id="$user_id" -v count="$count" <<'SQL'
insert into public.companies (user_id, name) values (:'user_id'::uuid, 'Pipeline (Pty) Ltd');
insert into public.deals (company_id, client_name, title, value, stage, probability, notes, created_at)
select c.id, 'Client ' || (1 + g % 50) || ' Trading',
       (array['Network upgrade', 'Support contract', 'Laptops', 'CCTV', 'Website', 'Solar back-up'])[1 + g % 6]
         || ' #' || g,
       250 + (g * 7919 % 180000) + (g % 4) * 0.25,
       (array['lead', 'qualified', 'proposal', 'negotiation', 'won', 'lost'])[1 + (g * 5 % 17) % 6],
       (g * 13) % 101,
       case when g % 5 = 0 then 'Follow up about item ' || g end,
       now() - make_interval(mins => g)
  from public.companies c cross join generate_series(1, :count) g
 where c.user_id = :'user_id'::uuid;
analyze public.deals;
SQL

echo "run_deals_pipeline: $count deals ready for $email; running deals_pipeline_bench" >&2
run_bench "$@"
