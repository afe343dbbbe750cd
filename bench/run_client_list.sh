#!/usr/bin/env bash
# The client list of a large company (bench/client_list_bench.cpp): starts a private stack, signs one
# owner up through /auth/v1, gives them a company with 10,000 clients (inserted as the database
# superuser), runs client_list_bench offscreen, and destroys the stack at the end, also when a step
# fails.
#
#   bench/run_client_list.sh [client_list_bench arguments, e.g. --runs 5]
#
# Environment: KESTREL_BUILD_DIR (default build/), or KESTREL_BACKEND_BIN and CLIENT_LIST_BIN;
#              KESTREL_RUN_DIR (default a new folder below TMPDIR) must not exist yet;
#              CLIENT_COUNT (default 10000); KESTREL_BENCH_KEEP=1 keeps the stack for profiling.
name=client_list_bench
bench=${CLIENT_LIST_BIN:-${KESTREL_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)/build}/bin/client_list_bench}
count=${CLIENT_COUNT:-10000}
# shellcheck source=bench/bench_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/bench_stack.sh"

# Names, e-mails and contacts that the typed prefixes narrow step by step; every status occurs.
su_psql -v user_id="$user_id" -v count="$count" <<'SQL'
insert into public.companies (user_id, name) values (:'user_id'::uuid, 'Client List (Pty) Ltd');
insert into public.clients (company_id, name, contact_person, email, phone, address, city, province,
                            postal_code, status, tags, notes)
select c.id, 'Client ' || g || ' Trading', 'Contact ' || (g % 211), 'accounts' || g || '@example.com',
       '021 555 ' || lpad((g % 10000)::text, 4, '0'), g || ' Long Street', 'Cape Town', 'Western Cape', '8001',
       (array['active', 'lead', 'prospect', 'inactive'])[1 + g % 4],
       case when g % 3 = 0 then array['retail', 'monthly'] else array['wholesale'] end,
       case when g % 5 = 0 then 'Prefers e-mail' end
  from public.companies c cross join generate_series(1, :count) g
 where c.user_id = :'user_id'::uuid;
analyze public.clients;
SQL

echo "run_client_list: $count clients ready for $email; running client_list_bench" >&2
run_bench "$@"
