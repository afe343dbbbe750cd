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
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
build=${KESTREL_BUILD_DIR:-$repo/build}
export KESTREL_BACKEND_BIN=${KESTREL_BACKEND_BIN:-$build/bin/kestrel_backend}
bench=${CLIENT_LIST_BIN:-$build/bin/client_list_bench}
count=${CLIENT_COUNT:-10000}
[ -x "$KESTREL_BACKEND_BIN" ] || { echo "run_client_list: no kestrel_backend at $KESTREL_BACKEND_BIN" >&2; exit 2; }
[ -x "$bench" ] || { echo "run_client_list: no client_list_bench at $bench (cmake --build <dir> --target client_list_bench)" >&2; exit 2; }
for tool in psql curl jq; do
  command -v "$tool" >/dev/null 2>&1 || { echo "run_client_list: $tool not found" >&2; exit 2; }
done

run=${KESTREL_RUN_DIR:-"${TMPDIR:-/tmp}/kestrel-client-list.$$.$RANDOM"}
[ ! -e "$run" ] || { echo "run_client_list: $run exists" >&2; exit 2; }
export KESTREL_RUN_DIR=$run

cleanup() {
  if [ "${KESTREL_BENCH_KEEP:-0}" = 1 ]; then
    echo "run_client_list: stack kept in $run (KESTREL_RUN_DIR=$run bash scripts/stack.sh destroy)" >&2
  else
    bash "$repo/scripts/stack.sh" destroy >/dev/null 2>&1 || echo "run_client_list: could not destroy $run" >&2
  fi
}
trap cleanup EXIT

bash "$repo/scripts/stack.sh" start
# shellcheck disable=SC1091
. "$run/stack.env"

su_psql() {
  PGPASSFILE="$run/secrets/pgpass_superuser" psql -X -q -v ON_ERROR_STOP=1 \
    -h "$KESTREL_PG_SOCKET_DIR" -p "$KESTREL_PG_PORT" -U postgres -d kestrel "$@"
}

email="client-list-$$@example.com"
password="bench-Passw0rd-1234"
signup=$(curl -sS --max-time 20 -X POST "$KESTREL_BACKEND_URL/auth/v1/signup" \
  -H "apikey: $KESTREL_ANON_KEY" -H 'Content-Type: application/json' \
  -d "{\"email\":\"$email\",\"password\":\"$password\"}")
user_id=$(jq -r '.user.id // empty' <<<"$signup")
[ -n "$user_id" ] || { echo "run_client_list: sign-up failed: $signup" >&2; exit 1; }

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
status=0
"$bench" --url "$KESTREL_BACKEND_URL" --anon-key "$KESTREL_ANON_KEY" --email "$email" --password "$password" "$@" \
  || status=$?
exit "$status"
