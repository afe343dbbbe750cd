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
name=expense_load_bench
bench=${EXPENSE_LOAD_BIN:-${KESTREL_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)/build}/bin/expense_load_bench}
count=${EXPENSE_COUNT:-5000}
# shellcheck source=bench/bench_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/bench_stack.sh"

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
run_bench "$@"
