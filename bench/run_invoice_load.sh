#!/usr/bin/env bash
# The invoice list's load of a large company (bench/invoice_load_bench.cpp): starts a private stack,
# signs one owner up through /auth/v1, gives them a company with 10,000 invoices of 5 items each
# (inserted as the database superuser), runs invoice_load_bench, and destroys the stack at the end,
# also when a step fails.
#
#   bench/run_invoice_load.sh [invoice_load_bench arguments, e.g. --runs 5]
#
# Environment: KESTREL_BUILD_DIR (default build/), or KESTREL_BACKEND_BIN and INVOICE_LOAD_BIN;
#              KESTREL_RUN_DIR (default a new folder below TMPDIR) must not exist yet;
#              INVOICE_COUNT (default 10000); KESTREL_BENCH_KEEP=1 keeps the stack for profiling.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
build=${KESTREL_BUILD_DIR:-$repo/build}
export KESTREL_BACKEND_BIN=${KESTREL_BACKEND_BIN:-$build/bin/kestrel_backend}
bench=${INVOICE_LOAD_BIN:-$build/bin/invoice_load_bench}
count=${INVOICE_COUNT:-10000}
[ -x "$KESTREL_BACKEND_BIN" ] || { echo "run_invoice_load: no kestrel_backend at $KESTREL_BACKEND_BIN" >&2; exit 2; }
[ -x "$bench" ] || { echo "run_invoice_load: no invoice_load_bench at $bench (cmake --build <dir> --target invoice_load_bench)" >&2; exit 2; }
for tool in psql curl jq; do
  command -v "$tool" >/dev/null 2>&1 || { echo "run_invoice_load: $tool not found" >&2; exit 2; }
done

run=${KESTREL_RUN_DIR:-"${TMPDIR:-/tmp}/kestrel-invoice-load.$$.$RANDOM"}
[ ! -e "$run" ] || { echo "run_invoice_load: $run exists" >&2; exit 2; }
export KESTREL_RUN_DIR=$run

cleanup() {
  if [ "${KESTREL_BENCH_KEEP:-0}" = 1 ]; then
    echo "run_invoice_load: stack kept in $run (KESTREL_RUN_DIR=$run bash scripts/stack.sh destroy)" >&2
  else
    bash "$repo/scripts/stack.sh" destroy >/dev/null 2>&1 || echo "run_invoice_load: could not destroy $run" >&2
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

email="invoice-load-$$@example.com"
password="bench-Passw0rd-1234"
signup=$(curl -sS --max-time 20 -X POST "$KESTREL_BACKEND_URL/auth/v1/signup" \
  -H "apikey: $KESTREL_ANON_KEY" -H 'Content-Type: application/json' \
  -d "{\"email\":\"$email\",\"password\":\"$password\"}")
user_id=$(jq -r '.user.id // empty' <<<"$signup")
[ -n "$user_id" ] || { echo "run_invoice_load: sign-up failed: $signup" >&2; exit 1; }

# Statuses and payments spread so that every shown status occurs: paid, partly paid, cancelled,
# and the stored draft, sent and overdue.
su_psql -v user_id="$user_id" -v count="$count" <<'SQL'
insert into public.companies (user_id, name) values (:'user_id'::uuid, 'Invoice Load (Pty) Ltd');
insert into public.invoices (company_id, invoice_number, client_name, client_email, client_address, status,
                             subtotal, vat_amount, total, notes, amount_paid, payment_method, due_date, created_at)
select c.id, 'INV-' || lpad(g::text, 5, '0'), 'Client ' || (g % 97), 'client' || (g % 97) || '@example.com',
       g || ' Long Street, Cape Town, 8001',
       (array['draft', 'sent', 'overdue', 'cancelled', 'paid', 'partly_paid'])[1 + g % 6],
       5000 + g, (5000 + g) * 0.15, (5000 + g) * 1.15, case when g % 4 = 0 then 'Thank you for your business' end,
       case g % 3 when 0 then 0 when 1 then (5000 + g) * 1.15 else 1000 end, 'eft',
       date '2027-01-01' + (g % 365), timestamptz '2027-01-01 08:00+02' + g * interval '1 minute'
  from public.companies c cross join generate_series(1, :count) g
 where c.user_id = :'user_id'::uuid;
insert into public.invoice_items (invoice_id, description, quantity, unit_price, vat_rate, unit, sort_order)
select i.id, 'Service line ' || k || ' of ' || i.invoice_number, k, 1000 + k * 0.5, 0.15, 'each', k - 1
  from public.invoices i cross join generate_series(1, 5) k;
analyze public.invoices;
analyze public.invoice_items;
SQL

echo "run_invoice_load: $count invoices ready for $email; running invoice_load_bench" >&2
status=0
"$bench" --url "$KESTREL_BACKEND_URL" --anon-key "$KESTREL_ANON_KEY" --email "$email" --password "$password" "$@" \
  || status=$?
exit "$status"
