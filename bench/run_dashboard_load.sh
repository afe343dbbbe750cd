#!/usr/bin/env bash
# The owner dashboard's load of a large company (bench/dashboard_load_bench.cpp): starts a private
# stack, signs one owner up, gives them a company with 10,000 invoices, 10,000 quotes and 5,000
# expenses (and a few hundred clients, deals, projects, fuel fills and notices), runs
# dashboard_load_bench once, and destroys the stack at the end, also when a step fails.
#
#   bench/run_dashboard_load.sh [dashboard_load_bench arguments, e.g. --runs 3]
#
# Environment: KESTREL_BUILD_DIR (default build/), or KESTREL_BACKEND_BIN and DASHBOARD_LOAD_BIN;
#              KESTREL_RUN_DIR (default a new folder below TMPDIR) must not exist yet;
#              KESTREL_BENCH_KEEP=1 keeps the stack for profiling.
name=dashboard_load_bench
bench=${DASHBOARD_LOAD_BIN:-${KESTREL_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)/build}/bin/dashboard_load_bench}
# shellcheck source=bench/bench_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/bench_stack.sh"

su_psql -v user_id="$user_id" <<'SQL'
insert into public.companies (user_id, name) values (:'user_id'::uuid, 'Dashboard Load (Pty) Ltd');
create temporary table bench_company as select id from public.companies where user_id = :'user_id'::uuid;
insert into public.deals (company_id, title, client_name, value, stage, created_at)
select c.id, 'Deal ' || g, 'Client ' || (g % 97), 1000 + g,
       (array['lead', 'qualified', 'proposal', 'negotiation', 'won', 'lost'])[1 + g % 6],
       timestamptz '2027-01-01 08:00+02' + g * interval '1 hour'
  from bench_company c cross join generate_series(1, 300) g;
insert into public.projects (company_id, name, status, budget, created_at)
select c.id, 'Project ' || g, (array['planning', 'active', 'on_hold', 'completed', 'cancelled'])[1 + g % 5],
       case when g % 4 = 0 then null else 2000 + g end, timestamptz '2027-01-01 08:00+02' + g * interval '1 hour'
  from bench_company c cross join generate_series(1, 200) g;
insert into public.tasks (project_id, title)
select p.id, 'Task ' || k from public.projects p cross join generate_series(1, 3) k
 where p.company_id = (select id from bench_company);
insert into public.invoices (company_id, invoice_number, client_name, client_email, client_address, status,
                             subtotal, vat_amount, total, amount_paid, payment_method, due_date, source_deal_id,
                             created_at)
select c.id, 'INV-' || lpad(g::text, 5, '0'), 'Client ' || (g % 97), 'client' || (g % 97) || '@example.com',
       g || ' Long Street, Cape Town, 8001',
       (array['draft', 'sent', 'overdue', 'cancelled', 'paid', 'partly_paid'])[1 + g % 6],
       5000 + g, (5000 + g) * 0.15, (5000 + g) * 1.15,
       case g % 3 when 0 then 0 when 1 then (5000 + g) * 1.15 else 1000 end, 'eft', date '2027-01-01' + (g % 365),
       case when g % 50 = 0 then gen_random_uuid() end,
       timestamptz '2027-01-01 08:00+02' + g * interval '1 minute'
  from bench_company c cross join generate_series(1, 10000) g;
insert into public.quotes (company_id, quote_number, client_name, client_email, status, subtotal, vat_amount, total,
                           source_project_id, created_at)
select c.id, 'QUO-' || lpad(g::text, 5, '0'), 'Client ' || (g % 97), 'client' || (g % 97) || '@example.com',
       (array['draft', 'sent', 'accepted', 'declined', 'invoiced'])[1 + g % 5],
       3000 + g, (3000 + g) * 0.15, (3000 + g) * 1.15,
       case when g % 40 = 0 then gen_random_uuid() end,
       timestamptz '2027-01-01 08:00+02' + g * interval '1 minute'
  from bench_company c cross join generate_series(1, 10000) g;
insert into public.expenses (company_id, category, description, amount, vat_claimable, vat_amount, date)
select c.id, (array['office', 'travel', 'utilities', 'salaries', 'marketing', 'meals'])[1 + g % 6],
       'Expense ' || g || ' for the month', 100 + g * 0.25, g % 2 = 0,
       case when g % 2 = 0 then (100 + g * 0.25) * 15 / 115 else 0 end, date '2027-01-01' - (g % 730)
  from bench_company c cross join generate_series(1, 5000) g;
insert into public.clients (company_id, name, status)
select c.id, 'Client ' || g, (array['active', 'lead', 'prospect', 'inactive'])[1 + g % 4]
  from bench_company c cross join generate_series(1, 400) g;
insert into public.vehicles (company_id, registration) select id, 'CA 1' from bench_company;
insert into public.fleet_fuel_logs (company_id, vehicle_id, filled_at, litres, total_cost)
select v.company_id, v.id, timestamptz '2027-01-01 08:00+02' + g * interval '1 day', 40, 900 + g
  from public.vehicles v cross join generate_series(1, 500) g
 where v.company_id = (select id from bench_company);
insert into public.companion_notifications (company_id, type, title, payload, read_at)
select c.id, case when g % 2 = 0 then 'deposit' else 'project' end, 'Notice ' || g,
       case when g % 2 = 0 then jsonb_build_object('amount', 100 + g, 'include_in_tax', g % 4 = 0) else '{}' end,
       case when g % 10 = 0 then null else now() end
  from bench_company c cross join generate_series(1, 500) g;
analyze;
SQL

echo "run_dashboard_load: the company is ready for $email; running dashboard_load_bench" >&2
run_bench "$@"
