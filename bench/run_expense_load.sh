#!/usr/bin/env bash
# The expense list's load of a large company (bench/expense_load_bench.cpp): starts a private stack,
# signs one owner up through /auth/v1, gives them a company with 5,000 expenses (inserted as the
# database superuser), runs expense_load_bench, and destroys the stack at the end, also when a step
# fails.
#
#   bench/run_expense_load.sh [expense_load_bench arguments, e.g. --runs 5]
#
# Environment: KESTREL_BUILD_DIR (default build/), or KESTREL_BACKEND_BIN and EXPENSE_LOAD_BIN;
#              KESTREL_RUN_DIR (default a new folder below TMPDIR) must not exist yet;
#              EXPENSE_COUNT (default 5000); KESTREL_BENCH_KEEP=1 keeps the stack for profiling.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
build=${KESTREL_BUILD_DIR:-$repo/build}
export KESTREL_BACKEND_BIN=${KESTREL_BACKEND_BIN:-$build/bin/kestrel_backend}
bench=${EXPENSE_LOAD_BIN:-$build/bin/expense_load_bench}
count=${EXPENSE_COUNT:-5000}
[ -x "$KESTREL_BACKEND_BIN" ] || { echo "run_expense_load: no kestrel_backend at $KESTREL_BACKEND_BIN" >&2; exit 2; }
[ -x "$bench" ] || { echo "run_expense_load: no expense_load_bench at $bench (cmake --build <dir> --target expense_load_bench)" >&2; exit 2; }
for tool in psql curl jq; do
  command -v "$tool" >/dev/null 2>&1 || { echo "run_expense_load: $tool not found" >&2; exit 2; }
done

run=${KESTREL_RUN_DIR:-"${TMPDIR:-/tmp}/kestrel-expense-load.$$.$RANDOM"}
[ ! -e "$run" ] || { echo "run_expense_load: $run exists" >&2; exit 2; }
export KESTREL_RUN_DIR=$run

cleanup() {
  if [ "${KESTREL_BENCH_KEEP:-0}" = 1 ]; then
    echo "run_expense_load: stack kept in $run (KESTREL_RUN_DIR=$run bash scripts/stack.sh destroy)" >&2
  else
    bash "$repo/scripts/stack.sh" destroy >/dev/null 2>&1 || echo "run_expense_load: could not destroy $run" >&2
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

email="expense-load-$$@example.com"
password="bench-Passw0rd-1234"
signup=$(curl -sS --max-time 20 -X POST "$KESTREL_BACKEND_URL/auth/v1/signup" \
  -H "apikey: $KESTREL_ANON_KEY" -H 'Content-Type: application/json' \
  -d "{\"email\":\"$email\",\"password\":\"$password\"}")
user_id=$(jq -r '.user.id // empty' <<<"$signup")
[ -n "$user_id" ] || { echo "run_expense_load: sign-up failed: $signup" >&2; exit 1; }

# Categories, VAT and receipts spread over the rows; dates over two years.
su_psql -v user_id="$user_id" -v count="$count" <<'SQL'
insert into public.companies (user_id, name) values (:'user_id'::uuid, 'Expense Load (Pty) Ltd');
insert into public.expenses (company_id, category, description, amount, vat_claimable, vat_amount, receipt_url,
                             date)
select c.id, (array['office', 'travel', 'utilities', 'salaries', 'marketing', 'meals'])[1 + g % 6],
       'Expense ' || g || ' for the month', 100 + g * 0.25, g % 2 = 0,
       case when g % 2 = 0 then (100 + g * 0.25) * 15 / 115 else 0 end,
       case when g % 3 = 0 then c.id || '/receipts/' || g || '.jpg' end,
       date '2027-01-01' - (g % 730)
  from public.companies c cross join generate_series(1, :count) g
 where c.user_id = :'user_id'::uuid;
analyze public.expenses;
SQL

echo "run_expense_load: $count expenses ready for $email; running expense_load_bench" >&2
status=0
"$bench" --url "$KESTREL_BACKEND_URL" --anon-key "$KESTREL_ANON_KEY" --email "$email" --password "$password" "$@" \
  || status=$?
exit "$status"
