#!/usr/bin/env bash
# Loopback load test of kestrel_backend's Data API next to direct libpq (bench/rest_load.cpp).
#
# Starts a private stack in its own run folder, creates the fixture as the database superuser
# (tables parent and child under row-level security on auth.uid(), 200 parents with 3 children each
# for one user plus another user's rows, and the function child_count), signs that user up through
# /auth/v1 for an access token, runs rest_load, and destroys the stack at the end.
#
#   bench/run_rest_load.sh [rest_load arguments, e.g. --seconds 5 --concurrency 16 --cases abc]
#
# Environment: KESTREL_BUILD_DIR (default build/), or KESTREL_BACKEND_BIN and REST_LOAD_BIN;
#              KESTREL_BENCH_KEEP=1 keeps the stack running for profiling: its run folder is printed,
#              the user's token is in RUN/secrets/bench_token.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
build=${KESTREL_BUILD_DIR:-$repo/build}
export KESTREL_BACKEND_BIN=${KESTREL_BACKEND_BIN:-$build/bin/kestrel_backend}
rest_load=${REST_LOAD_BIN:-$build/bin/rest_load}
[ -x "$KESTREL_BACKEND_BIN" ] || { echo "run_rest_load: no kestrel_backend at $KESTREL_BACKEND_BIN" >&2; exit 2; }
[ -x "$rest_load" ] || { echo "run_rest_load: no rest_load at $rest_load (cmake --build <dir> --target rest_load)" >&2; exit 2; }
for tool in psql curl jq; do
  command -v "$tool" >/dev/null 2>&1 || { echo "run_rest_load: $tool not found" >&2; exit 2; }
done

# A run folder of our own that does not exist yet: stack.sh creates it, destroy deletes it.
run="${TMPDIR:-/tmp}/kestrel-rest-load.$$.$RANDOM"
[ ! -e "$run" ] || { echo "run_rest_load: $run exists" >&2; exit 2; }
export KESTREL_RUN_DIR=$run

cleanup() {
  if [ "${KESTREL_BENCH_KEEP:-0}" = 1 ]; then
    echo "run_rest_load: stack kept in $run (KESTREL_RUN_DIR=$run bash scripts/stack.sh destroy)" >&2
  else
    bash "$repo/scripts/stack.sh" destroy >/dev/null 2>&1 || echo "run_rest_load: could not destroy $run" >&2
  fi
}
trap cleanup EXIT

bash "$repo/scripts/stack.sh" start
# shellcheck disable=SC1091
. "$run/stack.env"

case "$KESTREL_BACKEND_URL" in
  http://127.0.0.1:*) ;;
  *) echo "run_rest_load: the backend is not on loopback: $KESTREL_BACKEND_URL" >&2; exit 2 ;;
esac

su_psql() {
  PGPASSFILE="$run/secrets/pgpass_superuser" psql -X -q -v ON_ERROR_STOP=1 \
    -h "$KESTREL_PG_SOCKET_DIR" -p "$KESTREL_PG_PORT" -U postgres -d kestrel "$@"
}

# The benchmark's user, signed up like any user of the app (auto-confirmed by the local stack).
email="bench-$$@example.invalid"
signup=$(curl -sS --max-time 20 -X POST "$KESTREL_BACKEND_URL/auth/v1/signup" \
  -H "apikey: $KESTREL_ANON_KEY" -H 'Content-Type: application/json' \
  -d "{\"email\":\"$email\",\"password\":\"bench-password-1234\"}")
token=$(jq -r '.access_token // empty' <<<"$signup")
user_id=$(jq -r '.user.id // empty' <<<"$signup")
[ -n "$token" ] && [ -n "$user_id" ] || { echo "run_rest_load: sign-up failed: $signup" >&2; exit 1; }
# Kept beside the stack (and deleted with it) for runs by hand against a kept stack.
(umask 077 && printf '%s\n' "$token" > "$run/secrets/bench_token")

su_psql -v user_id="$user_id" <<'SQL'
create table public.parent (
  id bigint generated always as identity primary key,
  user_id uuid not null default auth.uid(),
  name text not null,
  status text not null default 'open',
  amount numeric(12, 2) not null default 0,
  due_on date,
  notes text,
  created_at timestamptz not null default now()
);
create index parent_user_id_idx on public.parent (user_id);

create table public.child (
  id bigint generated always as identity primary key,
  parent_id bigint not null references public.parent (id) on delete cascade,
  user_id uuid not null default auth.uid(),
  label text not null,
  quantity integer not null default 1,
  unit_price numeric(12, 2) not null default 0
);
create index child_parent_id_idx on public.child (parent_id);

alter table public.parent enable row level security;
alter table public.child enable row level security;
create policy parent_owner on public.parent for all to authenticated
  using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy child_owner on public.child for all to authenticated
  using (user_id = auth.uid()) with check (user_id = auth.uid());
grant select, insert, update, delete on public.parent, public.child to authenticated;

create function public.child_count(p_parent_id bigint) returns bigint
  language sql stable
  as $$ select count(*) from public.child where parent_id = p_parent_id $$;
revoke all on function public.child_count(bigint) from public;
grant execute on function public.child_count(bigint) to authenticated;

-- 200 parents with 3 children each for the benchmark's user; another user's 100 parents, which
-- row-level security must filter out.
insert into public.parent (user_id, name, status, amount, due_on, notes)
select :'user_id'::uuid, 'Parent ' || g, case when g % 3 = 0 then 'closed' else 'open' end,
       (g * 17.25)::numeric(12, 2), date '2027-01-01' + g, 'Notes for parent ' || g
  from generate_series(1, 200) g;
insert into public.parent (user_id, name, amount)
select '00000000-0000-4000-8000-000000000001'::uuid, 'Other ' || g, g from generate_series(1, 100) g;
insert into public.child (parent_id, user_id, label, quantity, unit_price)
select p.id, p.user_id, 'Item ' || k || ' of ' || p.name, k, (k * 9.5)::numeric(12, 2)
  from public.parent p cross join generate_series(1, 3) k;
analyze public.parent;
analyze public.child;
SQL

echo "run_rest_load: fixture ready (user $user_id); running rest_load" >&2
status=0
PGPASSFILE="$run/secrets/pgpass" "$rest_load" \
  --url "$KESTREL_BACKEND_URL" --apikey "$KESTREL_ANON_KEY" --token "$token" \
  --conninfo "host=127.0.0.1 port=$KESTREL_PG_PORT dbname=kestrel user=authenticator" \
  "$@" || status=$?
exit "$status"
