#!/usr/bin/env bash
# The all-data CSV export of a large company (bench/data_export_csv_bench.cpp): starts a private
# stack, signs one owner up through /auth/v1, gives them a company with 10,000 invoices of 5 items
# each, 5,000 expenses and 20 clients with interactions (inserted as the database superuser), runs
# data_export_csv_bench, and destroys the stack at the end, also when a step fails.
#
#   bench/run_data_export_csv.sh [data_export_csv_bench arguments, e.g. --runs 5]
#
# Environment: KESTREL_BUILD_DIR (default build/), or KESTREL_BACKEND_BIN and DATA_EXPORT_CSV_BIN;
#              KESTREL_RUN_DIR (default a new folder below TMPDIR) must not exist yet;
#              INVOICE_COUNT (default 10000), EXPENSE_COUNT (default 5000); KESTREL_BENCH_KEEP=1 keeps the stack.
name=data_export_csv_bench
bench=${DATA_EXPORT_CSV_BIN:-${KESTREL_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)/build}/bin/data_export_csv_bench}
count=${INVOICE_COUNT:-10000}
expenses=${EXPENSE_COUNT:-5000}
# shellcheck source=bench/bench_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/bench_stack.sh"

su_psql -v user_id="$user_id" -v count="$count" -v expenses="$expenses" <<'SQL'
insert into public.companies (user_id, name) values (:'user_id'::uuid, 'Data Export (Pty) Ltd');
insert into public.invoices (company_id, invoice_number, client_name, client_email, client_address, status,
                             subtotal, vat_amount, total, notes, amount_paid, payment_method, due_date, created_at)
select c.id, 'INV-' || lpad(g::text, 5, '0'), 'Client ' || (g % 97), 'client' || (g % 97) || '@example.com',
       g || ' Long Street, Cape Town, 8001',
       (array['draft', 'sent', 'overdue', 'cancelled', 'paid', 'partly_paid'])[1 + g % 6],
       5000 + g, (5000 + g) * 0.15, (5000 + g) * 1.15, case when g % 4 = 0 then 'Thank you, "valued" client' end,
       case g % 3 when 0 then 0 when 1 then (5000 + g) * 1.15 else 1000 end, 'eft',
       date '2027-01-01' + (g % 365), timestamptz '2027-01-01 08:00+02' + g * interval '1 minute'
  from public.companies c cross join generate_series(1, :count) g
 where c.user_id = :'user_id'::uuid;
insert into public.invoice_items (invoice_id, description, quantity, unit_price, vat_rate, unit, sort_order)
select i.id, 'Service line ' || k || ' of ' || i.invoice_number, k, 1000 + k * 0.5, 0.15, 'each', k - 1
  from public.invoices i cross join generate_series(1, 5) k;
insert into public.expenses (company_id, category, description, amount, vat_claimable, vat_amount, date)
select c.id, (array['office', 'travel', 'utilities', 'salaries', 'marketing', 'meals'])[1 + g % 6],
       'Expense ' || g || ', for the month', 100 + g * 0.25, g % 2 = 0,
       case when g % 2 = 0 then (100 + g * 0.25) * 15 / 115 else 0 end, date '2027-01-01' - (g % 730)
  from public.companies c cross join generate_series(1, :expenses) g
 where c.user_id = :'user_id'::uuid;
insert into public.clients (company_id, name, email)
select c.id, 'Client ' || g, 'client' || g || '@example.com'
  from public.companies c cross join generate_series(1, 20) g
 where c.user_id = :'user_id'::uuid;
insert into public.client_interactions (client_id, type, summary)
select k.id, 'call', 'Call ' || g
  from public.clients k cross join generate_series(1, 10) g
 where k.company_id = (select id from public.companies where user_id = :'user_id'::uuid);
analyze public.invoices;
analyze public.invoice_items;
analyze public.expenses;
SQL

echo "run_data_export_csv: $count invoices and $expenses expenses ready for $email; running data_export_csv_bench" >&2
run_bench "$@"
