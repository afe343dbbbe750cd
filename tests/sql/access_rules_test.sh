#!/usr/bin/env bash
# Checks, inside PostgreSQL of a running stack, what the backend's access rules promise: an owner
# reaches only its own company's rows and storage folder, anon reaches no owner data, the auth
# functions behave (sign-up, sign-in, refresh rotation and reuse, password change, recovery mail), and
# change capture notifies published tables. Every statement runs as the role and claims that the
# server would use. Prints "N passed, N failed"; exits 1 on any failure.
#
# Needs KESTREL_RUN_DIR: a running stack's folder with stack.env and secrets/.
set -uo pipefail

: "${KESTREL_RUN_DIR:?KESTREL_RUN_DIR must name the run folder of a running stack}"
set -a
# shellcheck disable=SC1091
. "$KESTREL_RUN_DIR/stack.env"
set +a
export PGHOST=$KESTREL_PG_SOCKET_DIR PGPORT=$KESTREL_PG_PORT PGUSER=postgres
export PGDATABASE=${KESTREL_PG_DATABASE:-kestrel}
if [ -f "$KESTREL_RUN_DIR/secrets/pgpass_superuser" ]; then
  export PGPASSFILE=$KESTREL_RUN_DIR/secrets/pgpass_superuser
else
  export PGPASSFILE=$KESTREL_RUN_DIR/secrets/pgpass
fi
export PGOPTIONS='-c client_min_messages=warning' PGCONNECT_TIMEOUT=10

passed=0
failed=0
tag="sqltest$(date +%s)$$"

# Runs the SQL on stdin (psql options may follow); prints its rows, or ERR:<SQLSTATE>:<message>.
sql() {
  local out
  if out=$(psql -X -q -At -v ON_ERROR_STOP=1 -v VERBOSITY=verbose "$@" 2>&1); then
    printf '%s\n' "$out"
  else
    local err
    err=$(sed -n 's/.*ERROR:  \([0-9A-Z]\{5\}\): \(.*\)/ERR:\1:\2/p' <<<"$out" | head -n 1)
    printf '%s\n' "${err:-ERR:$out}"
  fi
}

# as ROLE USER_ID STATEMENT [commit]: one transaction as ROLE with the claims of USER_ID (may be
# empty), rolled back unless told to commit.
as() {
  local role=$1 sub=$2 statement=$3 end=${4:-rollback} claims
  claims="{\"role\":\"$role\"${sub:+,\"sub\":\"$sub\",\"aud\":\"authenticated\"}}"
  sql <<SQL
begin;
select set_config('request.jwt.claims', '$claims', true) \\g /dev/null
set local role $role;
$statement;
$end;
SQL
}

admin() { as supabase_auth_admin "" "$1" "${2:-rollback}"; }

check() {
  local name=$1 want=$2 got=$3
  # shellcheck disable=SC2053
  if [[ $got == $want ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n     expected: %s\n     got:      %s\n' "$name" "$want" "$got"
  fi
}

# Runs "name|expected|statement" cases as ROLE with USER_ID's claims.
run_cases() {
  local prefix=$1 role=$2 sub=$3 case name want statement
  shift 3
  for case in "$@"; do
    IFS='|' read -r -d '' name want statement <<<"$case" || true
    check "$prefix: $name" "$want" "$(as "$role" "$sub" "$statement")"
  done
}

# Count of rows a data-changing statement touched.
touched() { printf 'with r as (%s returning 1) select count(*) from r' "$1"; }

mail() { printf '%s-%s@example.com' "$tag" "$1"; }

# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
  sql >/dev/null <<SQL
delete from storage.objects where bucket_id in ('compliance-docs', '$tag') and owner in
  (select id from auth.users where email like '$tag-%');
delete from storage.buckets where id = '$tag';
delete from auth.users where email like '$tag-%';
delete from auth.mail_outbox where email like '$tag-%';
delete from auth.recovery_requests where email like '$tag-%';
drop schema if exists $tag cascade;
delete from realtime.pending_changes where payload->>'schema' = '$tag';
SQL
}
trap cleanup EXIT

is_uuid() { [[ $1 =~ ^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$ ]]; }

# --- fixtures: owners A and B with a company each, C without one, U not yet confirmed -------------

A=$(admin "select auth.sign_up('  $(mail A | tr '[:lower:]' '[:upper:]') ', 'password-a') ->> 'id'" commit)
B=$(admin "select auth.sign_up('$(mail b)', 'password-b') ->> 'id'" commit)
C=$(admin "select auth.sign_up('$(mail c)', 'password-c') ->> 'id'" commit)
U=$(admin "select auth.sign_up('$(mail u)', 'password-u', false, '{}', 'http://localhost/welcome') ->> 'id'" commit)
declare -A ROW
for owner in A B; do
  uid=${!owner}
  co=$(as authenticated "$uid" "insert into public.companies (user_id, name) values ('$uid', '$owner Ltd') returning id" commit)
  ROW[companies:$owner]=$co
  ROW[app_settings:$owner]=$(as authenticated "$uid" \
    "insert into public.app_settings (company_id, bank_name) values ('$co', '$owner Bank') returning id" commit)
  ROW[documents:$owner]=$(as authenticated "$uid" \
    "insert into public.documents (company_id, name, category, storage_path, size_bytes)
     values ('$co', '$owner.pdf', 'vault', '$co/$owner.pdf', 3) returning id" commit)
  ROW[objects:$owner]=$(as authenticated "$uid" \
    "insert into storage.objects (bucket_id, name, owner) values ('compliance-docs', '$co/$owner.pdf', '$uid') returning id" commit)
  ROW[team_members:$owner]=$(as authenticated "$uid" \
    "insert into public.team_members (company_id, full_name, salary) values ('$co', '$owner member', 100) returning id" commit)
  ROW[expenses:$owner]=$(as authenticated "$uid" \
    "insert into public.expenses (company_id, amount, date) values ('$co', 10, '2025-01-01') returning id" commit)
  ROW[shareholders:$owner]=$(as authenticated "$uid" \
    "insert into public.shareholders (company_id, full_name, percentage) values ('$co', '$owner holder', 50) returning id" commit)
  for kind in quote invoice; do
    ROW[${kind}s:$owner]=$(as authenticated "$uid" \
      "insert into public.${kind}s (company_id, ${kind}_number) values ('$co', '$owner-1') returning id" commit)
    ROW[${kind}_items:$owner]=$(as authenticated "$uid" \
      "insert into public.${kind}_items (${kind}_id, description) values ('${ROW[${kind}s:$owner]}', '$owner item') returning id" commit)
  done
  ROW[clients:$owner]=$(as authenticated "$uid" \
    "insert into public.clients (company_id, name) values ('$co', '$owner client') returning id" commit)
  ROW[client_interactions:$owner]=$(as authenticated "$uid" \
    "insert into public.client_interactions (client_id, summary) values ('${ROW[clients:$owner]}', '$owner call') returning id" commit)
  ROW[projects:$owner]=$(as authenticated "$uid" \
    "insert into public.projects (company_id, name) values ('$co', '$owner project') returning id" commit)
  ROW[tasks:$owner]=$(as authenticated "$uid" \
    "insert into public.tasks (project_id, title) values ('${ROW[projects:$owner]}', '$owner task') returning id" commit)
  ROW[companion_notifications:$owner]=$(as authenticated "$uid" \
    "insert into public.companion_notifications (company_id, title) values ('$co', '$owner notice') returning id" commit)
  ROW[job_cards:$owner]=$(as authenticated "$uid" \
    "insert into public.job_cards (company_id, project_id, work_description, job_date, start_time, end_time) values ('$co', '${ROW[projects:$owner]}', '$owner work', '2025-03-05', '08:00', '17:00') returning id" commit)
  ROW[deals:$owner]=$(as authenticated "$uid" \
    "insert into public.deals (company_id, client_id, title) values ('$co', '${ROW[clients:$owner]}', '$owner deal') returning id" commit)
  ROW[tickets:$owner]=$(as authenticated "$uid" \
    "insert into public.tickets (company_id, ticket_number, subject) values ('$co', 'TK-0001', '$owner ticket') returning id" commit)
  # Fleet: a bare vehicle (with maintenance) and one that has history of every kind.
  member=${ROW[team_members:$owner]}
  ROW[vehicles:$owner]=$(as authenticated "$uid" \
    "insert into public.vehicles (company_id, registration, assigned_driver_id) values ('$co', '$owner 1', '$member') returning id" commit)
  ROW[fleet_vehicle:$owner]=$(as authenticated "$uid" \
    "insert into public.vehicles (company_id, registration) values ('$co', '$owner 2') returning id" commit)
  held=${ROW[fleet_vehicle:$owner]}
  ROW[fleet_maintenance:$owner]=$(as authenticated "$uid" \
    "insert into public.fleet_maintenance (company_id, vehicle_id, description) values ('$co', '${ROW[vehicles:$owner]}', '$owner service') returning id" commit)
  ROW[fleet_trips:$owner]=$(as authenticated "$uid" \
    "insert into public.fleet_trips (company_id, vehicle_id, driver_id, started_at) values ('$co', '$held', '$member', now()) returning id" commit)
  ROW[fleet_fuel_logs:$owner]=$(as authenticated "$uid" \
    "insert into public.fleet_fuel_logs (company_id, vehicle_id, driver_id, filled_at, litres) values ('$co', '$held', '$member', now(), 40) returning id" commit)
  ROW[fleet_inspections:$owner]=$(as authenticated "$uid" \
    "insert into public.fleet_inspections (company_id, vehicle_id, driver_id, inspected_at) values ('$co', '$held', '$member', now()) returning id" commit)
  ROW[fleet_incidents:$owner]=$(as authenticated "$uid" \
    "insert into public.fleet_incidents (company_id, vehicle_id, driver_id, occurred_at) values ('$co', '$held', '$member', now()) returning id" commit)
  ROW[companion_presence:$owner]=$(as authenticated "$uid" \
    "insert into public.companion_presence (company_id, member_id) values ('$co', '$member') returning id" commit)
  ROW[companion_time_entries:$owner]=$(as authenticated "$uid" \
    "insert into public.companion_time_entries (company_id, member_id, started_at) values ('$co', '$member', now()) returning id" commit)
done
A_CO=${ROW[companies:A]}
B_CO=${ROW[companies:B]}
sql >/dev/null <<<"insert into storage.buckets (id, name) values ('$tag', '$tag')"
# Objects outside any company folder: owners must neither see them nor trip over their names.
sql >/dev/null <<<"insert into storage.objects (bucket_id, name, owner)
  values ('compliance-docs', '$tag/odd.pdf', '$A'), ('compliance-docs', '$tag.pdf', '$A')"

for v in "$A" "$B" "$C" "$U" "${ROW[@]}"; do
  if ! is_uuid "$v"; then
    printf 'FAIL fixtures: could not create the owners, companies, rows and objects (%s)\n' "$v"
    printf '0 passed, 1 failed\n'
    exit 1
  fi
done

# --- owner tables: each owner reaches only its own company -----------------------------------------

declare -A CHANGE=([companies]="name = 'changed'" [app_settings]="bank_name = 'changed'" [documents]="name = 'changed'")
declare -A MOVE_TO_B=([companies]="user_id = '$B'" [app_settings]="company_id = '$B_CO'" [documents]="company_id = '$B_CO'")
declare -A INSERT_FOR_B=(
  [companies]="insert into public.companies (user_id, name) values ('$B', 'Mine now')"
  [app_settings]="insert into public.app_settings (company_id) values ('$B_CO')"
  [documents]="insert into public.documents (company_id, name, storage_path) values ('$B_CO', 'x.pdf', '$B_CO/x.pdf')")
declare -A UPSERT_OWN=(
  [companies]="insert into public.companies (id, user_id, name, country) values ('$A_CO', '$A', 'A Ltd', 'South Africa') on conflict (id) do update set user_id = excluded.user_id, name = excluded.name, country = excluded.country"
  [app_settings]="insert into public.app_settings (company_id, bank_name) values ('$A_CO', 'x') on conflict (company_id) do update set bank_name = excluded.bank_name"
  [documents]="insert into public.documents (id, company_id, name, storage_path) values ('${ROW[documents:A]}', '$A_CO', 'x', 'manual/x') on conflict (id) do update set name = excluded.name")
declare -A UPSERT_OVER_B=(
  [companies]="insert into public.companies (id, user_id, name) values ('$B_CO', '$A', 'x') on conflict (id) do update set name = excluded.name"
  [app_settings]="insert into public.app_settings (company_id, bank_name) values ('$B_CO', 'x') on conflict (company_id) do update set bank_name = excluded.bank_name"
  [documents]="insert into public.documents (id, company_id, name, storage_path) values ('${ROW[documents:B]}', '$A_CO', 'x', 'manual/x') on conflict (id) do update set name = excluded.name")
# Back-office tables carry their company themselves.
declare -A NAME_COLUMN=([team_members]=full_name [expenses]=description [shareholders]=full_name)
for t in team_members expenses shareholders; do
  col=${NAME_COLUMN[$t]}
  CHANGE[$t]="$col = 'changed'"
  MOVE_TO_B[$t]="company_id = '$B_CO'"
  INSERT_FOR_B[$t]="insert into public.$t (company_id, $col) values ('$B_CO', 'x')"
  UPSERT_OWN[$t]="insert into public.$t (id, company_id, $col) select id, company_id, 'x' from public.$t where id = '${ROW[$t:A]}' on conflict (id) do update set $col = excluded.$col"
  UPSERT_OVER_B[$t]="insert into public.$t (id, company_id, $col) values ('${ROW[$t:B]}', '$A_CO', 'x') on conflict (id) do update set $col = excluded.$col"
done
# Expenses need an amount and a day.
INSERT_FOR_B[expenses]="insert into public.expenses (company_id, amount, date) values ('$B_CO', 1, '2025-01-01')"
UPSERT_OWN[expenses]="insert into public.expenses (id, company_id, amount, date) values ('${ROW[expenses:A]}', '$A_CO', 1, '2025-01-01') on conflict (id) do update set description = 'x'"
UPSERT_OVER_B[expenses]="insert into public.expenses (id, company_id, amount, date) values ('${ROW[expenses:B]}', '$A_CO', 1, '2025-01-01') on conflict (id) do update set description = 'x'"
# Items belong to a company through their document.
for kind in quote invoice; do
  t=${kind}_items own_doc=${ROW[${kind}s:A]} b_doc=${ROW[${kind}s:B]}
  CHANGE[$t]="description = 'changed'"
  MOVE_TO_B[$t]="${kind}_id = '$b_doc'"
  INSERT_FOR_B[$t]="insert into public.$t (${kind}_id) values ('$b_doc')"
  UPSERT_OWN[$t]="insert into public.$t (id, ${kind}_id, description) values ('${ROW[$t:A]}', '$own_doc', 'x') on conflict (id) do update set description = excluded.description"
  UPSERT_OVER_B[$t]="insert into public.$t (id, ${kind}_id, description) values ('${ROW[$t:B]}', '$own_doc', 'x') on conflict (id) do update set description = excluded.description"
done

# Customer tables with a company of their own, and their children through the parent.
declare -A NAME_COLUMN=([clients]=name [projects]=name [companion_notifications]=title)
for t in clients projects companion_notifications; do
  c=${NAME_COLUMN[$t]}
  CHANGE[$t]="$c = 'changed'"
  MOVE_TO_B[$t]="company_id = '$B_CO'"
  INSERT_FOR_B[$t]="insert into public.$t (company_id, $c) values ('$B_CO', 'x')"
  UPSERT_OWN[$t]="insert into public.$t (id, company_id, $c) values ('${ROW[$t:A]}', '$A_CO', 'x') on conflict (id) do update set $c = excluded.$c"
  UPSERT_OVER_B[$t]="insert into public.$t (id, company_id, $c) values ('${ROW[$t:B]}', '$A_CO', 'x') on conflict (id) do update set $c = excluded.$c"
done
declare -A PARENT=([client_interactions]=clients:client_id:summary [tasks]=projects:project_id:title)
for t in client_interactions tasks; do
  IFS=: read -r parent key c <<<"${PARENT[$t]}"
  CHANGE[$t]="$c = 'changed'"
  MOVE_TO_B[$t]="$key = '${ROW[$parent:B]}'"
  INSERT_FOR_B[$t]="insert into public.$t ($key, $c) values ('${ROW[$parent:B]}', 'x')"
  UPSERT_OWN[$t]="insert into public.$t (id, $key, $c) values ('${ROW[$t:A]}', '${ROW[$parent:A]}', 'x') on conflict (id) do update set $c = excluded.$c"
  UPSERT_OVER_B[$t]="insert into public.$t (id, $key, $c) values ('${ROW[$t:B]}', '${ROW[$parent:A]}', 'x') on conflict (id) do update set $c = excluded.$c"
done

# Job cards carry their company and may name a project of it.
t=job_cards
CHANGE[$t]="work_description = 'changed'"
MOVE_TO_B[$t]="company_id = '$B_CO', project_id = null"
INSERT_FOR_B[$t]="insert into public.$t (company_id, work_description, job_date, start_time, end_time) values ('$B_CO', 'x', '2025-03-05', '08:00', '09:00')"
UPSERT_OWN[$t]="insert into public.$t (id, company_id, work_description, job_date, start_time, end_time) values ('${ROW[$t:A]}', '$A_CO', 'x', '2025-03-05', '08:00', '09:00') on conflict (id) do update set work_description = excluded.work_description"
UPSERT_OVER_B[$t]="insert into public.$t (id, company_id, work_description, job_date, start_time, end_time) values ('${ROW[$t:B]}', '$A_CO', 'x', '2025-03-05', '08:00', '09:00') on conflict (id) do update set work_description = excluded.work_description"

# Deals and tickets carry their company and may name a client of it.
declare -A NAME_COLUMN=([deals]=title [tickets]=subject)
for t in deals tickets; do
  c=${NAME_COLUMN[$t]}
  more=""; [ "$t" = tickets ] && more=", ticket_number"
  vals=""; [ "$t" = tickets ] && vals=", 'TK-0999'"
  CHANGE[$t]="$c = 'changed'"
  MOVE_TO_B[$t]="company_id = '$B_CO', client_id = null"
  INSERT_FOR_B[$t]="insert into public.$t (company_id, $c$more) values ('$B_CO', 'x'$vals)"
  UPSERT_OWN[$t]="insert into public.$t (id, company_id, $c$more) values ('${ROW[$t:A]}', '$A_CO', 'x'$vals) on conflict (id) do update set $c = excluded.$c"
  UPSERT_OVER_B[$t]="insert into public.$t (id, company_id, $c$more) values ('${ROW[$t:B]}', '$A_CO', 'x'$vals) on conflict (id) do update set $c = excluded.$c"
done

# Fleet tables carry their company; history rows also need their vehicle and moment.
A_VEH=${ROW[fleet_vehicle:A]}
B_VEH=${ROW[fleet_vehicle:B]}
declare -A FLEET_CHANGE=([vehicles]=registration [fleet_maintenance]=description [fleet_trips]=notes
  [fleet_fuel_logs]=notes [fleet_inspections]=notes [fleet_incidents]=notes [companion_presence]=lat
  [companion_time_entries]=duration_seconds)
declare -A FLEET_REQUIRED=([vehicles]="registration:'x'" [fleet_maintenance]="vehicle_id:'@VEH'"
  [fleet_trips]="vehicle_id,started_at:'@VEH',now()" [fleet_fuel_logs]="vehicle_id,filled_at,litres:'@VEH',now(),1"
  [fleet_inspections]="vehicle_id,inspected_at:'@VEH',now()" [fleet_incidents]="vehicle_id,occurred_at:'@VEH',now()"
  [companion_presence]="member_id:'@MEMBER'" [companion_time_entries]="member_id,started_at:'@MEMBER',now()")
for t in vehicles fleet_maintenance fleet_trips fleet_fuel_logs fleet_inspections fleet_incidents companion_presence \
         companion_time_entries; do
  c=${FLEET_CHANGE[$t]}
  IFS=: read -r cols vals <<<"${FLEET_REQUIRED[$t]}"
  a_vals=${vals//@VEH/$A_VEH}; a_vals=${a_vals//@MEMBER/${ROW[team_members:A]}}
  b_vals=${vals//@VEH/$B_VEH}; b_vals=${b_vals//@MEMBER/${ROW[team_members:B]}}
  value="'changed'"; [ "$t" = companion_presence ] || [ "$t" = companion_time_entries ] && value=1
  CHANGE[$t]="$c = $value"
  MOVE_TO_B[$t]="company_id = '$B_CO'"
  INSERT_FOR_B[$t]="insert into public.$t (company_id, $cols) values ('$B_CO', $b_vals)"
  UPSERT_OWN[$t]="insert into public.$t (id, company_id, $cols) values ('${ROW[$t:A]}', '$A_CO', $a_vals) on conflict (id) do update set $c = $value"
  UPSERT_OVER_B[$t]="insert into public.$t (id, company_id, $cols) values ('${ROW[$t:B]}', '$A_CO', $a_vals) on conflict (id) do update set $c = $value"
done

# Owner rows per table where there are more than one.
declare -A OWN_ROWS=([vehicles]=2)
for t in companies app_settings documents quote_items invoice_items clients client_interactions projects tasks \
         companion_notifications job_cards deals tickets team_members expenses shareholders vehicles fleet_maintenance fleet_trips \
         fleet_fuel_logs fleet_inspections fleet_incidents companion_presence companion_time_entries; do
  own=${ROW[$t:A]}
  other=${ROW[$t:B]}
  run_cases "$t" authenticated "$A" \
    "owner reads its own row|1|select count(*) from public.$t where id = '$own'" \
    "owner updates its own row|1|$(touched "update public.$t set ${CHANGE[$t]} where id = '$own'")" \
    "owner deletes its own row|1|$(touched "delete from public.$t where id = '$own'")" \
    "owner upserts over its own row|1|$(touched "${UPSERT_OWN[$t]}")" \
    "owner sees only its own rows|${OWN_ROWS[$t]:-1}|select count(*) from public.$t" \
    "reading another company's row finds nothing|0|select count(*) from public.$t where id = '$other'" \
    "updating another company's row touches nothing|0|$(touched "update public.$t set ${CHANGE[$t]} where id = '$other'")" \
    "deleting another company's row touches nothing|0|$(touched "delete from public.$t where id = '$other'")" \
    "inserting for another company is refused|ERR:42501:*row-level security*|${INSERT_FOR_B[$t]}" \
    "moving its own rows to another company is refused|ERR:42501:*row-level security*|update public.$t set ${MOVE_TO_B[$t]}" \
    "upserting over another company's row is refused|ERR:42501:*row-level security*|${UPSERT_OVER_B[$t]}"
  check "$t: a signed-in user without a company sees nothing" 0 "$(as authenticated "$C" "select count(*) from public.$t")"
  check "$t: the service role sees both companies" 2 \
    "$(as service_role "" "select count(*) from public.$t where id in ('$own', '$other')")"
  run_cases "$t as anon" anon "" \
    "select is refused|ERR:42501:permission denied*|select count(*) from public.$t" \
    "insert is refused|ERR:42501:permission denied*|insert into public.$t default values" \
    "update is refused|ERR:42501:permission denied*|update public.$t set id = id" \
    "delete is refused|ERR:42501:permission denied*|delete from public.$t"
done

# A link to another company's row must be refused exactly like a link to no row at all: the answer
# must not tell which ids exist elsewhere.
FK_REFUSED='ERR:23503:*violates foreign key constraint*'
run_cases "links between company rows" authenticated "$A" \
  "an invoice may not name another company's quote|$FK_REFUSED|update public.invoices set quote_id = '${ROW[quotes:B]}' where id = '${ROW[invoices:A]}'" \
  "an invoice naming an unknown quote gets the same answer|$FK_REFUSED|update public.invoices set quote_id = gen_random_uuid() where id = '${ROW[invoices:A]}'" \
  "a new invoice may not name another company's quote|$FK_REFUSED|insert into public.invoices (company_id, invoice_number, quote_id) values ('$A_CO', 'A-x', '${ROW[quotes:B]}')" \
  "save_invoice may not name another company's quote|$FK_REFUSED|select public.save_invoice(jsonb_build_object('id', gen_random_uuid(), 'company_id', '$A_CO', 'invoice_number', 'A-y', 'quote_id', '${ROW[quotes:B]}'), '[]')" \
  "an invoice names its own company's quote|1|update public.invoices set quote_id = '${ROW[quotes:A]}' where id = '${ROW[invoices:A]}' returning 1" \
  "an expense may not name another company's member|$FK_REFUSED|update public.expenses set payroll_member_id = '${ROW[team_members:B]}' where id = '${ROW[expenses:A]}'" \
  "an expense naming an unknown member gets the same answer|$FK_REFUSED|update public.expenses set payroll_member_id = gen_random_uuid() where id = '${ROW[expenses:A]}'" \
  "a document may not name another company's shareholder|$FK_REFUSED|update public.documents set shareholder_id = '${ROW[shareholders:B]}' where id = '${ROW[documents:A]}'" \
  "a document naming an unknown shareholder gets the same answer|$FK_REFUSED|update public.documents set shareholder_id = gen_random_uuid() where id = '${ROW[documents:A]}'" \
  "a project may not name another company's client|$FK_REFUSED|update public.projects set client_id = '${ROW[clients:B]}' where id = '${ROW[projects:A]}'" \
  "a project naming an unknown client gets the same answer|$FK_REFUSED|update public.projects set client_id = gen_random_uuid() where id = '${ROW[projects:A]}'" \
  "a deal may not name another company's client|$FK_REFUSED|update public.deals set client_id = '${ROW[clients:B]}' where id = '${ROW[deals:A]}'" \
  "a deal naming an unknown client gets the same answer|$FK_REFUSED|update public.deals set client_id = gen_random_uuid() where id = '${ROW[deals:A]}'" \
  "a new ticket may not name another company's client|$FK_REFUSED|insert into public.tickets (company_id, client_id, ticket_number, subject) values ('$A_CO', '${ROW[clients:B]}', 'TK-0700', 'x')" \
  "a new ticket naming an unknown client gets the same answer|$FK_REFUSED|insert into public.tickets (company_id, client_id, ticket_number, subject) values ('$A_CO', gen_random_uuid(), 'TK-0700', 'x')"
run_cases "links between company rows" service_role "" \
  "the service role may not link across companies either|$FK_REFUSED|update public.invoices set quote_id = '${ROW[quotes:B]}' where id = '${ROW[invoices:A]}'" \
  "nor name another company's client on a ticket|$FK_REFUSED|update public.tickets set client_id = '${ROW[clients:B]}' where id = '${ROW[tickets:A]}'" \
  "nor move a linked invoice away from its quote's company|$FK_REFUSED|update public.invoices set quote_id = '${ROW[quotes:A]}' where id = '${ROW[invoices:A]}';
     update public.invoices set company_id = '$B_CO' where id = '${ROW[invoices:A]}'" \
  "a row without a link moves freely|1|$(touched "update public.deals set client_id = null, company_id = '$B_CO' where id = '${ROW[deals:A]}'")"
run_cases "new rows and their links" authenticated "$A" \
  "a new invoice names its own company's quote|1|$(touched "insert into public.invoices (company_id, invoice_number, quote_id) values ('$A_CO', 'A-z', '${ROW[quotes:A]}')")" \
  "a new expense without a member is kept|1|$(touched "insert into public.expenses (company_id, category, amount, date) values ('$A_CO', 'fuel', 10, current_date)")" \
  "a new deal may not name another company's client|$FK_REFUSED|insert into public.deals (company_id, client_id, title) values ('$A_CO', '${ROW[clients:B]}', 'x')" \
  "a new project may not name another company's client|$FK_REFUSED|insert into public.projects (company_id, client_id, name) values ('$A_CO', '${ROW[clients:B]}', 'x')" \
  "a new expense may not name another company's member|$FK_REFUSED|insert into public.expenses (company_id, category, amount, date, payroll_member_id) values ('$A_CO', 'salary', 10, current_date, '${ROW[team_members:B]}')"

# The save procedures merge a partial row into the stored one.
run_cases "document saves" authenticated "$A" \
  "a partial quote row without company_id updates in place|*A-1 merged|select public.save_quote(jsonb_build_object('id', '${ROW[quotes:A]}', 'notes', 'merged'), '[]');
     select concat_ws(' ', quote_number, notes) from public.quotes where id = '${ROW[quotes:A]}'" \
  "a partial invoice row without company_id updates in place|*A-1 merged|select public.save_invoice(jsonb_build_object('id', '${ROW[invoices:A]}', 'notes', 'merged'), '[]');
     select concat_ws(' ', invoice_number, notes) from public.invoices where id = '${ROW[invoices:A]}'" \
  "a partial row of another company's invoice is refused like a new one|ERR:42501:*row-level security*|select public.save_invoice(jsonb_build_object('id', '${ROW[invoices:B]}', 'notes', 'x'), '[]')" \
  "a new row still needs its company|ERR:42501:*row-level security*|select public.save_quote(jsonb_build_object('id', gen_random_uuid(), 'quote_number', 'A-z'), '[]')"

# A quote becomes an invoice once, inside the caller's company.
CONVERTED=6f1c1d1e-0000-4000-8000-00000000c0de
run_cases "quote conversion" authenticated "$A" \
  "the invoice names the quote, which reads invoiced|*invoiced A-cv|select public.convert_quote_to_invoice('${ROW[quotes:A]}', jsonb_build_object('id', '$CONVERTED', 'company_id', '$A_CO', 'invoice_number', 'A-cv'), '[]');
     select concat_ws(' ', q.status, i.invoice_number) from public.quotes q join public.invoices i on i.quote_id = q.id where i.id = '$CONVERTED'" \
  "a second conversion is refused and stores nothing|ERR:P0001:*already been converted*|select public.convert_quote_to_invoice('${ROW[quotes:A]}', jsonb_build_object('id', '$CONVERTED', 'company_id', '$A_CO', 'invoice_number', 'A-cv'), '[]');
     select public.convert_quote_to_invoice('${ROW[quotes:A]}', jsonb_build_object('id', gen_random_uuid(), 'company_id', '$A_CO', 'invoice_number', 'A-cw'), '[]')" \
  "another company's quote is not found|ERR:P0002:*Quote not found*|select public.convert_quote_to_invoice('${ROW[quotes:B]}', jsonb_build_object('id', '$CONVERTED', 'company_id', '$A_CO', 'invoice_number', 'A-cv'), '[]')"
run_cases "quote conversion" anon "" \
  "anonymous callers may not convert|ERR:42501:permission denied*|select public.convert_quote_to_invoice('${ROW[quotes:A]}', jsonb_build_object('id', '$CONVERTED', 'company_id', '$A_CO', 'invoice_number', 'A-cv'), '[]')"

# Payments are finite amounts; NaN compares above every number and would have paid the invoice.
run_cases "invoice payments" authenticated "$A" \
  "NaN is refused|ERR:22023:*finite*|select public.record_invoice_payment('${ROW[invoices:A]}', 'NaN', 'eft', now())" \
  "Infinity is refused|ERR:22023:*finite*|select public.record_invoice_payment('${ROW[invoices:A]}', 'Infinity', 'eft', now())" \
  "a negative amount is refused|ERR:22023:*|select public.record_invoice_payment('${ROW[invoices:A]}', -1, 'eft', now())" \
  "a NaN deposit is refused|ERR:22023:*|select public.add_cash_deposit('NaN')" \
  "an infinite deposit is refused|ERR:22023:*|select public.add_cash_deposit('Infinity')"

run_cases projects authenticated "$A" \
  "deleting a client unlinks its projects and takes its interactions|1 0|update public.projects set client_id = '${ROW[clients:A]}' where id = '${ROW[projects:A]}';
     delete from public.clients where id = '${ROW[clients:A]}';
     select concat_ws(' ', (select count(*) from public.projects where id = '${ROW[projects:A]}' and client_id is null),
                           (select count(*) from public.client_interactions where id = '${ROW[client_interactions:A]}'))"

run_cases "deals and tickets" authenticated "$A" \
  "a ticket number is used once per company|ERR:23505:*tickets_company_number_key*|insert into public.tickets (company_id, ticket_number, subject) values ('$A_CO', 'TK-0001', 'again')" \
  "a stage outside the pipeline is refused|ERR:23514:*|update public.deals set stage = 'closed' where id = '${ROW[deals:A]}'" \
  "a probability above 100 is refused|ERR:23514:*|update public.deals set probability = 101 where id = '${ROW[deals:A]}'" \
  "a ticket status outside the four is refused|ERR:23514:*|update public.tickets set status = 'done' where id = '${ROW[tickets:A]}'" \
  "a new deal and ticket take their defaults|lead 10 0  open medium|insert into public.deals (company_id, title) values ('$A_CO', 'bare');
     insert into public.tickets (company_id, ticket_number, subject) values ('$A_CO', 'TK-0500', 'bare');
     select concat_ws(' ', d.stage, d.probability, d.value, d.client_name, t.status, t.priority)
       from public.deals d, public.tickets t where d.title = 'bare' and t.subject = 'bare'" \
  "deleting a client unlinks its deals and tickets, names kept|1 1|update public.tickets set client_id = '${ROW[clients:A]}', client_name = 'kept' where id = '${ROW[tickets:A]}';
     delete from public.clients where id = '${ROW[clients:A]}';
     select concat_ws(' ', (select count(*) from public.deals where id = '${ROW[deals:A]}' and client_id is null),
                           (select count(*) from public.tickets where id = '${ROW[tickets:A]}' and client_id is null and client_name = 'kept'))" \
  "a converted project keeps its links when the deal and ticket go|1|update public.projects set source_deal_id = '${ROW[deals:A]}', source_ticket_id = '${ROW[tickets:A]}' where id = '${ROW[projects:A]}';
     delete from public.deals where id = '${ROW[deals:A]}'; delete from public.tickets where id = '${ROW[tickets:A]}';
     select count(*) from public.projects where source_deal_id = '${ROW[deals:A]}' and source_ticket_id = '${ROW[tickets:A]}'"

run_cases job_cards authenticated "$A" \
  "a card may not be filed under another company's project|ERR:42501:*row-level security*|update public.job_cards set project_id = '${ROW[projects:B]}' where id = '${ROW[job_cards:A]}'" \
  "a new card may not name another company's project|ERR:42501:*row-level security*|insert into public.job_cards (company_id, project_id, work_description, job_date, start_time, end_time) values ('$A_CO', '${ROW[projects:B]}', 'x', '2025-03-05', '08:00', '09:00')" \
  "one automatic project per company and day|ERR:23505:*projects_job_card_day_idx*|insert into public.projects (company_id, name, start_date) values ('$A_CO', 'Job Cards - 2025-03-05', '2025-03-05'), ('$A_CO', 'Job Cards - 2025-03-05', '2025-03-05')" \
  "deleting a project keeps its cards, unfiled|1|delete from public.projects where id = '${ROW[projects:A]}';
     select count(*) from public.job_cards where id = '${ROW[job_cards:A]}' and project_id is null"

run_cases companies authenticated "$A" \
  "an owner has one company only|ERR:23505:*companies_user_id_key*|insert into public.companies (user_id, name) values ('$A', 'Second')" \
  "the database sets updated_at, not the client|t|update public.companies set updated_at = '2000-01-01' where id = '$A_CO';
     select updated_at > now() - interval '1 minute' from public.companies where id = '$A_CO'"
check "app_settings: a partial upsert fills the app's defaults" "INV-|QUO-|30|Cheque|kestrel|corporate|t|0" \
  "$(as authenticated "$C" "insert into public.companies (user_id) values ('$C');
     insert into public.app_settings (company_id, starting_balance)
       select id, 1500.25 from public.companies where user_id = '$C'
       on conflict (company_id) do update set starting_balance = excluded.starting_balance;
     select invoice_prefix, quote_prefix, payment_terms_days, bank_account_type, theme_id,
            default_doc_template_id, companion_notify_job_cards, cash_deposit from public.app_settings")"

run_cases create_payroll_expenses authenticated "$A" "owner with a company gets 0|0|select public.create_payroll_expenses()"
run_cases create_payroll_expenses authenticated "$C" "owner without a company gets 0|0|select public.create_payroll_expenses()"
run_cases create_payroll_expenses anon "" "anon may not call it|ERR:42501:*|select public.create_payroll_expenses()"

# --- backup restore and company reset ------------------------------------------------------------------

run_cases "restore and reset" anon "" \
  "anon may not reset|ERR:42501:*|select public.reset_current_company_data()" \
  "anon may not restore|ERR:42501:*|select public.restore_company_backup('{}')" \
  "anon may not stage a restore|ERR:42501:*|select public.stage_backup_rows(gen_random_uuid(), 'clients', '[]')"
run_cases "restore and reset" authenticated "$A" \
  "a restore naming another company's row writes nothing|ERR:42501:*another company*|select public.restore_company_backup(
     jsonb_build_object('clients', jsonb_build_array(jsonb_build_object('name', 'Mine'),
                                                     jsonb_build_object('id', '${ROW[clients:B]}', 'name', 'Taken'))))" \
  "restored rows land in the caller's company|1|select public.restore_company_backup(
     jsonb_build_object('clients', jsonb_build_array(jsonb_build_object('name', 'Restored', 'company_id', '$B_CO')))) \g /dev/null
     select count(*) from public.clients where name = 'Restored' and company_id = '$A_CO'" \
  "a reset deletes the caller's company and its rows|0 0|select public.reset_current_company_data() \g /dev/null
     select concat_ws(' ', (select count(*) from public.companies where id = '$A_CO'),
                           (select count(*) from public.clients where company_id = '$A_CO'))" \
  "a stored file lies in the row's own company folder|ERR:23514:*storage_path*|insert into public.documents (company_id, name, storage_path)
     values ('$A_CO', 'x.pdf', '$B_CO/x.pdf')" \
  "no climbing out of the folder|ERR:23514:*storage_path*|insert into public.documents (company_id, name, storage_path)
     values ('$A_CO', 'x.pdf', '$A_CO/../$B_CO/x.pdf')"
check "restore and reset: staged rows are taken by their owner's restore only" "ERR:42501:*another company*|0" \
  "$(as authenticated "$B" "select public.stage_backup_rows('00000000-0000-4000-8000-0000000000b1', 'clients',
       jsonb_build_array(jsonb_build_object('name', 'Staged by B')))" commit >/dev/null
     as authenticated "$A" "select public.stage_backup_rows('00000000-0000-4000-8000-0000000000a1', 'clients',
       jsonb_build_array(jsonb_build_object('id', '${ROW[clients:B]}', 'name', 'Taken')))" commit >/dev/null
     as authenticated "$A" "select public.restore_company_backup('{}', '00000000-0000-4000-8000-0000000000a1')"
     printf '|'
     as authenticated "$A" "select public.restore_company_backup('{}', '00000000-0000-4000-8000-0000000000b1') \\g /dev/null
       select count(*) from public.clients where name = 'Staged by B'")"
run_cases "restore and reset" authenticated "$C" \
  "a reset without a company does nothing|0|select public.reset_current_company_data() \g /dev/null
     select count(*) from public.companies where user_id = '$C'"

# --- back office: codes, pay days, shares, shareholder documents and deposits ------------------------

A_MEMBER=${ROW[team_members:A]}
run_cases "back office" authenticated "$A" \
  "a companion code is 8 characters of the code alphabet|ERR:23514:*|update public.team_members set companion_ref = 'ABCDEFGI' where id = '$A_MEMBER'" \
  "a lower-case code is refused|ERR:23514:*|update public.team_members set companion_ref = 'abcdefgh' where id = '$A_MEMBER'" \
  "a pay day is 1 to 31|ERR:23514:*|update public.team_members set pay_date = 32 where id = '$A_MEMBER'" \
  "a pay day of 0 is refused|ERR:23514:*|update public.team_members set pay_date = 0 where id = '$A_MEMBER'" \
  "new members get the defaults|member f t|insert into public.team_members (company_id, full_name) values ('$A_CO', 'New')
     returning concat_ws(' ', role, companion_access, is_active)" \
  "a share is above 0|ERR:23514:*|update public.shareholders set percentage = 0 where company_id = '$A_CO'" \
  "a share is at most 100|ERR:23514:*|update public.shareholders set percentage = 100.5 where company_id = '$A_CO'" \
  "a whole share is allowed|1|$(touched "update public.shareholders set percentage = 100 where company_id = '$A_CO'")" \
  "new shareholders are South African beneficial owners|South African t|insert into public.shareholders (company_id, full_name) values ('$A_CO', 'New')
     returning concat_ws(' ', nationality, is_beneficial_owner)" \
  "a document of another company's shareholder is refused|ERR:23503:*|insert into public.documents (company_id, name, storage_path, shareholder_id)
     values ('$A_CO', 'id.pdf', '$A_CO/id.pdf', '${ROW[shareholders:B]}')" \
  "a shareholder's documents go with the shareholder|0|insert into public.documents (company_id, name, storage_path, shareholder_id)
     values ('$A_CO', 'id.pdf', '$A_CO/id.pdf', '${ROW[shareholders:A]}');
     delete from public.shareholders where id = '${ROW[shareholders:A]}';
     select count(*) from public.documents where shareholder_id = '${ROW[shareholders:A]}'" \
  "deposits add up in the backend|100?150.25|select public.add_cash_deposit(100); select public.add_cash_deposit(50.25)" \
  "a deposit of 0 is refused|ERR:22023:*|select public.add_cash_deposit(0)" \
  "a negative deposit is refused|ERR:22023:*|select public.add_cash_deposit(-5)"
check "back office: a companion code is unique across companies" "ERR:23505:*companion_ref*" \
  "$(as authenticated "$A" "update public.team_members set companion_ref = 'ABCD2345' where id = '$A_MEMBER'" commit >/dev/null
     as authenticated "$B" "update public.team_members set companion_ref = 'ABCD2345' where id = '${ROW[team_members:B]}'")"
run_cases "back office as anon" anon "" \
  "anon may not add deposits|ERR:42501:*|select public.add_cash_deposit(10)"

# --- fleet: references within the company, defaults, checks and what a delete takes along ------------

A_MEMBER_F=${ROW[team_members:A]}
B_MEMBER_F=${ROW[team_members:B]}
run_cases fleet authenticated "$A" \
  "a vehicle may not name another company's driver|ERR:42501:*row-level security*|update public.vehicles set assigned_driver_id = '$B_MEMBER_F' where id = '${ROW[vehicles:A]}'" \
  "a trip may not name another company's vehicle|ERR:42501:*row-level security*|insert into public.fleet_trips (company_id, vehicle_id, started_at) values ('$A_CO', '$B_VEH', now())" \
  "a fuel fill may not name another company's driver|ERR:42501:*row-level security*|update public.fleet_fuel_logs set driver_id = '$B_MEMBER_F' where id = '${ROW[fleet_fuel_logs:A]}'" \
  "maintenance may not move to another company's vehicle|ERR:42501:*row-level security*|update public.fleet_maintenance set vehicle_id = '$B_VEH' where id = '${ROW[fleet_maintenance:A]}'" \
  "an inspection may not name another company's vehicle|ERR:42501:*row-level security*|update public.fleet_inspections set vehicle_id = '$B_VEH' where id = '${ROW[fleet_inspections:A]}'" \
  "an incident may not name another company's driver|ERR:42501:*row-level security*|update public.fleet_incidents set driver_id = '$B_MEMBER_F' where id = '${ROW[fleet_incidents:A]}'" \
  "presence may not name another company's member|ERR:42501:*row-level security*|update public.companion_presence set member_id = '$B_MEMBER_F' where id = '${ROW[companion_presence:A]}'" \
  "a blank registration is refused|ERR:23514:*|insert into public.vehicles (company_id, registration) values ('$A_CO', '  ')" \
  "new vehicles are active at 0 km|active 0|insert into public.vehicles (company_id, registration) values ('$A_CO', 'N 1') returning concat_ws(' ', status, odometer)" \
  "new trips are in progress|in_progress|insert into public.fleet_trips (company_id, vehicle_id, started_at) values ('$A_CO', '$A_VEH', now()) returning status" \
  "new maintenance is a scheduled service at R0|service scheduled 0|insert into public.fleet_maintenance (company_id, vehicle_id) values ('$A_CO', '$A_VEH') returning concat_ws(' ', maintenance_type, status, cost)" \
  "new inspections are pre-trip|pre_trip|insert into public.fleet_inspections (company_id, vehicle_id, inspected_at) values ('$A_CO', '$A_VEH', now()) returning inspection_type" \
  "new incidents are accidents|accident|insert into public.fleet_incidents (company_id, vehicle_id, occurred_at) values ('$A_CO', '$A_VEH', now()) returning incident_type" \
  "new presence is clocked out|f|insert into public.team_members (company_id, full_name) values ('$A_CO', 'Pat');
     insert into public.companion_presence (company_id, member_id)
       select '$A_CO', id from public.team_members where full_name = 'Pat' and company_id = '$A_CO' returning is_clocked_in" \
  "an unknown maintenance status is refused|ERR:23514:*|update public.fleet_maintenance set status = 'done' where id = '${ROW[fleet_maintenance:A]}'" \
  "a booking status is stored|1|$(touched "update public.fleet_maintenance set status = 'booking' where id = '${ROW[fleet_maintenance:A]}'")" \
  "a fill without litres is refused|ERR:23502:*litres*|insert into public.fleet_fuel_logs (company_id, vehicle_id, filled_at) values ('$A_CO', '$A_VEH', now())" \
  "a trip without a start is refused|ERR:23502:*started_at*|insert into public.fleet_trips (company_id, vehicle_id) values ('$A_CO', '$A_VEH')" \
  "one presence row per member|ERR:23505:*|insert into public.companion_presence (company_id, member_id) values ('$A_CO', '$A_MEMBER_F')" \
  "a vehicle with history cannot be deleted|ERR:23503:*|delete from public.vehicles where id = '$A_VEH'" \
  "a vehicle's maintenance goes with it|0|delete from public.vehicles where id = '${ROW[vehicles:A]}';
     select count(*) from public.fleet_maintenance where id = '${ROW[fleet_maintenance:A]}'" \
  "a time entry may not name another company's member|ERR:42501:*row-level security*|update public.companion_time_entries set member_id = '$B_MEMBER_F' where id = '${ROW[companion_time_entries:A]}'" \
  "a time entry may not end before it starts|ERR:23514:*|update public.companion_time_entries set ended_at = started_at - interval '1 second' where id = '${ROW[companion_time_entries:A]}'" \
  "a negative duration is refused|ERR:23514:*|update public.companion_time_entries set duration_seconds = -1 where id = '${ROW[companion_time_entries:A]}'" \
  "an entry ending when it starts is kept|1|$(touched "update public.companion_time_entries set ended_at = started_at, duration_seconds = 0 where id = '${ROW[companion_time_entries:A]}'")" \
  "a removed member's time entries stay, without their member|t|delete from public.team_members where id = '$A_MEMBER_F';
     select member_id is null from public.companion_time_entries where id = '${ROW[companion_time_entries:A]}'" \
  "a removed member leaves the history and its presence|t t 0|delete from public.team_members where id = '$A_MEMBER_F';
     select concat_ws(' ', (select driver_id is null from public.fleet_trips where id = '${ROW[fleet_trips:A]}'),
                           (select assigned_driver_id is null from public.vehicles where id = '${ROW[vehicles:A]}'),
                           (select count(*) from public.companion_presence where id = '${ROW[companion_presence:A]}'))" \
  "the database sets a vehicle's updated_at|t|update public.vehicles set updated_at = '2000-01-01' where id = '$A_VEH';
     select updated_at > now() - interval '1 minute' from public.vehicles where id = '$A_VEH'"
A_MAINT=${ROW[fleet_maintenance:A]}
A_MAINT_VEH=${ROW[vehicles:A]}
add_args="'service', 'S', '2030-03-10', null, 0, null, null, null, true"
run_cases "fleet maintenance" authenticated "$A" \
  "adding with the switch on moves the vehicle's next due date too|scheduled 2030-03-10|do \$\$ begin perform public.add_maintenance_record('$A_VEH', $add_args); end \$\$;
     select concat_ws(' ', (select status from public.fleet_maintenance where vehicle_id = '$A_VEH' and description = 'S'),
                           (select next_service_due from public.vehicles where id = '$A_VEH'))" \
  "a cost of NaN is refused|ERR:22023:*finite*|select public.add_maintenance_record('$A_VEH', 'service', 'S', null, null, 'NaN', null, null, null, false)" \
  "an infinite cost is refused on edit|ERR:22023:*finite*|select public.edit_maintenance_record('$A_MAINT', 'service', 'S', null, null, null, '-Infinity', null, null, null, false)" \
  "a blank description is refused|ERR:22023:*Description required*|select public.edit_maintenance_record('$A_MAINT', 'service', '  ', null, null, null, 0, null, null, null, false)" \
  "another company's vehicle takes no record|ERR:P0002:*Vehicle not found*|select public.add_maintenance_record('$B_VEH', $add_args)" \
  "another company's record cannot be advanced|ERR:P0002:*not found*|select public.advance_maintenance_record('${ROW[fleet_maintenance:B]}', 'completed', '2030-01-01')" \
  "another company's record cannot be cancelled|ERR:P0002:*not found*|select public.cancel_maintenance_record('${ROW[fleet_maintenance:B]}')" \
  "a completed record does not go back into service|ERR:P0001:*cannot move*|update public.fleet_maintenance set status = 'completed' where id = '$A_MAINT';
     select public.advance_maintenance_record('$A_MAINT', 'in_service', '2030-01-01')" \
  "a record cannot be advanced to cancelled|ERR:22023:*|select public.advance_maintenance_record('$A_MAINT', 'cancelled', '2030-01-01')" \
  "advancing to in service takes the vehicle out with it|in_service in_service|do \$\$ begin perform public.advance_maintenance_record('$A_MAINT', 'in_service', '2030-01-01'); end \$\$;
     select concat_ws(' ', (select status from public.fleet_maintenance where id = '$A_MAINT'),
                           (select status from public.vehicles where id = '$A_MAINT_VEH'))"
run_cases "fleet maintenance as anon" anon "" \
  "anon may not add maintenance|ERR:42501:*|select public.add_maintenance_record('$A_VEH', $add_args)" \
  "anon may not cancel maintenance|ERR:42501:*|select public.cancel_maintenance_record('$A_MAINT')" \
  "anon may not reach the vehicle writer|ERR:42501:*|select kestrel_private.patch_maintained_vehicle('$A_VEH', '{}')"
check "fleet: deleting a company removes its fleet and time entries" "0 0 0" \
  "$(as service_role "" "delete from public.companies where id = '$A_CO';
     select concat_ws(' ', (select count(*) from public.vehicles where company_id = '$A_CO'),
                           (select count(*) from public.fleet_trips where company_id = '$A_CO'),
                           (select count(*) from public.companion_time_entries where company_id = '$A_CO'))")"

# --- storage: the compliance-docs bucket, one folder per company ------------------------------------

A_OBJ=${ROW[objects:A]}
B_OBJ=${ROW[objects:B]}
run_cases storage authenticated "$A" \
  "owner reads its own object|1|select count(*) from storage.objects where id = '$A_OBJ'" \
  "owner sees no object outside its company folder|1|select count(*) from storage.objects where bucket_id = 'compliance-docs'" \
  "owner uploads into its company folder|1|$(touched "insert into storage.objects (bucket_id, name) values ('compliance-docs', '$A_CO/new.pdf')")" \
  "owner renames within its folder|1|$(touched "update storage.objects set name = '$A_CO/renamed.pdf' where id = '$A_OBJ'")" \
  "owner removes its own object|1|$(touched "delete from storage.objects where id = '$A_OBJ'")" \
  "another company's object is invisible|0|select count(*) from storage.objects where id = '$B_OBJ'" \
  "another company's object cannot be changed|0|$(touched "update storage.objects set metadata = '{}' where id = '$B_OBJ'")" \
  "another company's object cannot be removed|0|$(touched "delete from storage.objects where id = '$B_OBJ'")" \
  "upload into another company's folder is refused|ERR:42501:*|insert into storage.objects (bucket_id, name) values ('compliance-docs', '$B_CO/x.pdf')" \
  "overwriting another company's object is refused|ERR:42501:*|insert into storage.objects (bucket_id, name) values ('compliance-docs', '$B_CO/B.pdf') on conflict (bucket_id, name) do update set metadata = '{}'" \
  "moving its object to another company's folder is refused|ERR:42501:*|update storage.objects set name = '$B_CO/moved.pdf' where id = '$A_OBJ'" \
  "upload outside any folder is refused|ERR:42501:*|insert into storage.objects (bucket_id, name) values ('compliance-docs', 'loose.pdf')" \
  "upload under a folder that is no company is refused|ERR:42501:*|insert into storage.objects (bucket_id, name) values ('compliance-docs', 'manual/x.pdf')" \
  "upload into its folder spelled in capitals is refused|ERR:42501:*|insert into storage.objects (bucket_id, name) values ('compliance-docs', '${A_CO^^}/x.pdf')" \
  "upload into another bucket is refused|ERR:42501:*|insert into storage.objects (bucket_id, name) values ('$tag', '$A_CO/x.pdf')" \
  "a name that climbs out of its folder is refused|ERR:23514:*|insert into storage.objects (bucket_id, name) values ('compliance-docs', '$A_CO/../$B_CO/x.pdf')" \
  "listing the bucket shows only its own company folder|$A_CO|select name from storage.list_objects('compliance-docs', '')" \
  "listing its folder shows its files|A.pdf|select name from storage.list_objects('compliance-docs', '$A_CO/')" \
  "buckets are not listed to owners|0|select count(*) from storage.buckets"
run_cases "storage as anon" anon "" \
  "anon sees no object|0|select count(*) from storage.objects where bucket_id = 'compliance-docs'" \
  "anon cannot upload|ERR:42501:*|insert into storage.objects (bucket_id, name) values ('compliance-docs', '$A_CO/anon.pdf')"
check "storage: path helpers" "{a,b}|c.tar.gz|gz|{}|" \
  "$(sql <<<"select storage.foldername('a/b/c.tar.gz'), storage.filename('a/b/c.tar.gz'),
                    storage.extension('a/b/c.tar.gz'), storage.foldername('top'), storage.extension('a/README')")"

# --- company scope: one rule decides who acts for a company -----------------------------------------

run_cases "company scope" authenticated "$A" \
  "the rule admits the caller's company|t|select kestrel_private.owns_company('$A_CO')" \
  "the rule refuses another, an unknown and no company|f f f|select concat_ws(' ', kestrel_private.owns_company('$B_CO'),
     kestrel_private.owns_company(gen_random_uuid()), kestrel_private.owns_company(null))" \
  "the rule's list holds the caller's company alone|$A_CO|select string_agg(c::text, ',')
     from kestrel_private.caller_company_ids() c" \
  "owners cannot add to the private schema|ERR:42501:*|create table kestrel_private.scratch (id int)"
run_cases "company scope as anon" anon "" \
  "anon may not ask the rule|ERR:42501:*|select kestrel_private.owns_company('$A_CO')" \
  "anon may not list the caller's companies|ERR:42501:*|select kestrel_private.caller_company_ids()"
# Every policy of a company-scoped table or of storage must ask the rule in each of its clauses and
# test no ownership of its own; public.companies holds the ownership itself. Table policies take the
# rule's list of the caller's companies once per statement; storage asks owns_company, which reads
# the same list. Restrictive policies only take rows away, so they are not the rule's to check (the
# screen tests add such policies for a while to make reads fail).
check "company scope: every company-scoped policy asks the one rule" "t|" "$(sql <<'SQL'
select count(*) > 0,
       coalesce(string_agg(tablename || '.' || policyname, ' ' order by tablename, policyname) filter (
         where (schemaname = 'public'
                and (qual not like '%ARRAY( SELECT kestrel_private.caller_company_ids()%'
                     or with_check not like '%ARRAY( SELECT kestrel_private.caller_company_ids()%'
                     or concat(qual, with_check) like '%owns_company(%'))
            or (schemaname = 'storage'
                and (qual not like '%kestrel_private.owns_company(%'
                     or with_check not like '%kestrel_private.owns_company(%'))
            or concat(qual, with_check) like '%auth.uid()%'), '')
  from pg_policies
 where permissive = 'PERMISSIVE'
   and ((schemaname = 'public' and tablename <> 'companies'
         and coalesce(obj_description(format('public.%I', tablename)::regclass, 'pg_class'), '') <> 'test fixture')
        or (schemaname = 'storage' and tablename = 'objects'))
SQL
)"

# --- auth helpers read the request's claims ---------------------------------------------------------

run_cases "auth helpers" authenticated "$A" \
  "auth.uid() is the sub claim|$A|select auth.uid()" \
  "auth.role() is the role claim|authenticated|select auth.role()" \
  "auth.jwt() holds the claims|$A|select auth.jwt() ->> 'sub'"
check "auth helpers: auth.uid() falls back to the legacy claim setting" "$B" \
  "$(sql <<<"begin; select set_config('request.jwt.claim.sub', '$B', true) \\g /dev/null
             select auth.uid(); rollback;")"
check "auth helpers: no claims, no user" "" "$(as anon "" "select auth.uid()")"

# --- auth functions ---------------------------------------------------------------------------------

for role in anon authenticated service_role; do
  run_cases "auth functions as $role" "$role" "" \
    "sign-up is not theirs to call|ERR:42501:permission denied*|select auth.sign_up('$(mail x)', 'password-x')" \
    "refresh is not theirs to call|ERR:42501:permission denied*|select auth.refresh_session('x')" \
    "users are not readable|ERR:42501:permission denied*|select count(*) from auth.users"
done

run_cases "auth tables" postgres "" \
  "sign-up stores the address trimmed and lower-cased|$(mail a)|select email from auth.users where id = '$A'" \
  "the password is stored as a bcrypt hash|t|select encrypted_password like '\$2_\$10\$%' and encrypted_password not like '%password-a%' from auth.users where id = '$A'"
run_cases "auth" supabase_auth_admin "" \
  "sign-in ignores the address's case|$A|select auth.sign_in_password(upper('$(mail a)'), 'password-a') ->> 'id'" \
  "sign-in returns the hosted user shape|authenticated email 1 t|select concat_ws(' ', u->>'aud', u->'app_metadata'->>'provider', jsonb_array_length(u->'identities'), u ? 'email_confirmed_at') from auth.sign_in_password('$(mail a)', 'password-a') u" \
  "sign-up of a taken address|ERR:KA422:user_already_exists|select auth.sign_up(upper('$(mail a)'), 'password-z')" \
  "sign-up with a short password|ERR:KA422:weak_password|select auth.sign_up('$(mail x)', 'abc')" \
  "sign-up without an address|ERR:KA400:validation_failed|select auth.sign_up('  ', 'password-x')" \
  "sign-up with a malformed address|ERR:KA400:validation_failed|select auth.sign_up('not an address', 'password-x')" \
  "sign-up with a password bcrypt would cut|ERR:KA400:validation_failed|select auth.sign_up('$(mail x)', repeat('p', 73))" \
  "sign-in with a wrong password|ERR:KA400:invalid_credentials|select auth.sign_in_password('$(mail a)', 'password-b')" \
  "sign-in with a password bcrypt would cut|ERR:KA400:validation_failed|select auth.sign_in_password('$(mail a)', 'password-a' || repeat('x', 70))" \
  "sign-in of an unknown address|ERR:KA400:invalid_credentials|select auth.sign_in_password('$(mail nobody)', 'password-a')" \
  "sign-in before the address is confirmed|ERR:KA400:email_not_confirmed|select auth.sign_in_password('$(mail u)', 'password-u')" \
  "refresh with a made-up token|ERR:KA400:refresh_token_not_found|select auth.refresh_session('made-up')" \
  "user of an unknown session|ERR:KA403:session_not_found|select auth.get_session_user(gen_random_uuid())" \
  "new password equal to the old one|ERR:KA422:same_password|select auth.update_user('$A', 'password-a')" \
  "new password too short|ERR:KA422:weak_password|select auth.update_user('$A', 'abc')" \
  "user of an unknown id|ERR:KA404:user_not_found|select auth.update_user(gen_random_uuid(), 'password-n')" \
  "verification with a made-up token|ERR:KA403:otp_expired|select auth.verify_email_token('recovery', 'made-up')" \
  "logout with an unknown scope|ERR:KA400:validation_failed|select auth.logout(gen_random_uuid(), 'everywhere')" \
  "re-sign-up of a pending address hides the account|t|select (u->>'id') <> '$U' and u->'identities' = '[]' from auth.sign_up('$(mail u)', 'password-q', false) u"

# Confirmation mail of the unconfirmed sign-up, then the link.
token=$(sql <<<"select token from auth.mail_outbox where email = '$(mail u)' and kind = 'confirmation' and redirect_to = 'http://localhost/welcome'")
check "auth: sign-up without autoconfirm queues one confirmation mail" 1 "$(wc -w <<<"$token")"
check "auth: the confirmation link confirms the address" "$U" "$(admin "select auth.verify_email_token('signup', '$token') ->> 'id'" commit)"
check "auth: a confirmation link works once" "ERR:KA403:otp_expired" "$(admin "select auth.verify_email_token('signup', '$token')")"
check "auth: a confirmed address signs in" "$U" "$(admin "select auth.sign_in_password('$(mail u)', 'password-u') ->> 'id'")"

# Refresh tokens rotate; a spent one that comes back ends the session.
D=$(admin "select auth.sign_up('$(mail d)', 'password-d') ->> 'id'" commit)
new_session() { admin "select s->>'session_id', s->>'refresh_token' from auth.create_session('$D') s" commit; }
IFS='|' read -r s1 r1 <<<"$(new_session)"
IFS='|' read -r s1b r2 <<<"$(admin "select s->>'session_id', s->>'refresh_token' from auth.refresh_session('$r1') s" commit)"
check "auth: refresh keeps the session" "$s1" "$s1b"
check "auth: refresh hands out a new token" "t" "$([ -n "$r2" ] && [ "$r1" != "$r2" ] && echo t)"
check "auth: refresh tokens are not stored in the clear" 0 \
  "$(sql <<<"select count(*) from auth.refresh_tokens where token_hash in ('$r1', '$r2')")"
# Within the reuse interval a spent token is a second window or a retry: it gets a token of its own
# in the same session, and the first window's token keeps working.
IFS='|' read -r s1c r2b <<<"$(admin "select s->>'session_id', s->>'refresh_token' from auth.refresh_session('$r1', '10 seconds') s" commit)"
check "auth: reuse within the interval keeps the session" "$s1" "$s1c"
check "auth: reuse within the interval hands out another token" "t" "$([ -n "$r2b" ] && [ "$r2b" != "$r2" ] && echo t)"
IFS='|' read -r _ r2 <<<"$(admin "select s->>'session_id', s->>'refresh_token' from auth.refresh_session('$r2') s" commit)"
check "auth: the first window's token still works" "t" "$([ -n "$r2" ] && echo t)"
# After the interval (none here) a spent token ends the session.
check "auth: reuse of a spent token is reported" "refresh_token_already_used" \
  "$(admin "select auth.refresh_session('$r1', '0 seconds') ->> 'error_code'" commit)"
check "auth: after reuse the newest token is dead too" "ERR:KA400:refresh_token_not_found" "$(admin "select auth.refresh_session('$r2')")"
check "auth: after reuse the session is gone" "ERR:KA403:session_not_found" "$(admin "select auth.get_session_user('$s1')")"

# Logout scopes.
IFS='|' read -r s2 r3 <<<"$(new_session)"
IFS='|' read -r s3 _ <<<"$(new_session)"
IFS='|' read -r s4 _ <<<"$(new_session)"
check "auth: local logout ends one session" 1 "$(admin "select auth.logout('$s2', 'local')" commit)"
check "auth: a logged-out session's token is dead" "ERR:KA400:refresh_token_not_found" "$(admin "select auth.refresh_session('$r3')")"
check "auth: others logout keeps the caller's session" "1|$D" \
  "$(admin "select auth.logout('$s3', 'others'), auth.get_session_user('$s3') ->> 'id'" commit)"
check "auth: global logout ends every session" 1 "$(admin "select auth.logout('$s3', 'global')" commit)"
check "auth: logout of a gone session is quiet" 0 "$(admin "select auth.logout('$s4', 'local')")"

# A new password signs out every other session.
IFS='|' read -r s5 _ <<<"$(new_session)"
IFS='|' read -r s6 _ <<<"$(new_session)"
check "auth: password change keeps the caller's session" "$D" \
  "$(admin "select auth.update_user('$D', 'password-d2', '{\"nick\":\"dee\"}', '$s5') ->> 'id'" commit)"
check "auth: password change ends the other sessions" "ERR:KA403:session_not_found" "$(admin "select auth.get_session_user('$s6')")"
check "auth: the old password no longer signs in" "ERR:KA400:invalid_credentials" "$(admin "select auth.sign_in_password('$(mail d)', 'password-d')")"
check "auth: the new password signs in, metadata merged" "dee" \
  "$(admin "select auth.sign_in_password('$(mail d)', 'password-d2') -> 'user_metadata' ->> 'nick'")"

# Recovery mail.
check "auth: recovery of an unknown address is quiet" "" "$(admin "select auth.recover('$(mail nobody)')" commit)"
check "auth: recovery of a known address" "" "$(admin "select auth.recover(upper('$(mail d)'), 'http://localhost/reset')" commit)"
check "auth: one recovery mail, to the known address only" "1|http://localhost/reset" \
  "$(sql <<<"select count(*), max(redirect_to) from auth.mail_outbox where email like '$tag-%' and kind = 'recovery'")"
check "auth: a second recovery within a minute is refused" "ERR:KA429:over_email_send_rate_limit" \
  "$(admin "select auth.recover('$(mail d)')")"
check "auth: an unknown address gets the same refusal" "ERR:KA429:over_email_send_rate_limit" \
  "$(admin "select auth.recover('$(mail nobody)')")"
token=$(sql <<<"select token from auth.mail_outbox where email = '$(mail d)' and kind = 'recovery'")
check "auth: the recovery link signs the user in" "$D" "$(admin "select auth.verify_email_token('recovery', '$token') ->> 'id'" commit)"
check "auth: a recovery link works once" "ERR:KA403:otp_expired" "$(admin "select auth.verify_email_token('recovery', '$token')")"

check "auth: admin_set_password creates a confirmed account" "t" \
  "$(admin "select auth.admin_set_password('$(mail e)', 'password-e') ? 'email_confirmed_at'" commit)"
admin "select auth.admin_set_password('$(mail e)', 'password-e2')" commit >/dev/null
check "auth: admin_set_password replaces the password" "$(mail e)" \
  "$(admin "select auth.sign_in_password('$(mail e)', 'password-e2') ->> 'email'")"

# --- change capture ---------------------------------------------------------------------------------

sql >/dev/null <<SQL
create schema $tag;
create table $tag.items (id bigint generated always as identity primary key, title text, tags text[],
                         data jsonb, company uuid);
alter table $tag.items enable row level security;
create policy items_own on $tag.items for select to authenticated
  using (exists (select 1 from public.companies c where c.id = company and c.user_id = auth.uid()));
grant usage on schema $tag to authenticated;
grant select on $tag.items to authenticated;
alter publication supabase_realtime add table $tag.items;
SQL
trigger_count() { sql <<<"select count(*) from pg_trigger where tgrelid = '$tag.items'::regclass and tgname = 'realtime_capture'"; }
check "realtime: publishing a table adds its capture trigger" 1 "$(trigger_count)"

notes=$(psql -X -q -At 2>&1 <<SQL
listen kestrel_realtime;
insert into $tag.items (title, tags, data, company) values ('first', '{a,b}', '{"k":1}', '$A_CO');
update $tag.items set title = 'second';
delete from $tag.items;
alter table $tag.items replica identity full;
insert into $tag.items (title) values ('full');
update $tag.items set title = 'fuller';
insert into $tag.items (title) values (repeat('x', 9000));
select 1;
SQL
)
payloads=()
while IFS= read -r line; do
  [[ $line == *"\"table\" : \"items\""* && $line == *"\"schema\" : \"$tag\""* ]] || continue
  line=${line#*with payload \"}
  line=${line% received from server process*}
  payloads+=("${line%\"}")
done < <(grep '^Asynchronous notification "kestrel_realtime"' <<<"$notes")
check "realtime: one notification per changed row" 6 "${#payloads[@]}"

# Reads one value out of a payload: field PAYLOAD EXPRESSION-over-p.
field() { sql -v p="$1" <<<"select $2 from (select :'p'::jsonb as p) x"; }

check "realtime: insert" "INSERT|first|null|t" \
  "$(field "${payloads[0]:-}" "p->>'type', p->'record'->>'title', p->'old_record', p->>'commit_timestamp' ~ '^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$'")"
check "realtime: columns carry the type names" 'id:int8 title:text tags:_text data:jsonb company:uuid' \
  "$(field "${payloads[0]:-}" "(select string_agg((c->>'name') || ':' || (c->>'type'), ' ') from jsonb_array_elements(p->'columns') c)")"
check "realtime: update sends the row and only the old key" 'UPDATE|second|{"id": 1}' \
  "$(field "${payloads[1]:-}" "p->>'type', p->'record'->>'title', p->'old_record'")"
check "realtime: delete sends the old key, and the whole row only for the check" 'DELETE|null|{"id": 1}|second' \
  "$(field "${payloads[2]:-}" "p->>'type', p->'record', p->'old_record', p->'check_record'->>'title'")"
check "realtime: replica identity full sends the whole old row" 'UPDATE|full' \
  "$(field "${payloads[4]:-}" "p->>'type', p->'old_record'->>'title'")"
pending_id=$(field "${payloads[5]:-}" "case when (p->>'pending')::boolean then p->>'id' end")
check "realtime: a change over 8000 bytes waits in pending_changes" 9000 \
  "$(as supabase_realtime_admin "" "select length(payload->'record'->>'title') from realtime.pending_changes where id = '${pending_id:-0}'")"

row_of_company() { printf '{"id": 1, "title": "t", "company": "%s"}' "$1"; }
run_cases "realtime visibility" authenticated "$A" \
  "an owner may see its own row|t|select realtime.row_visible('$tag', 'items', '$(row_of_company "$A_CO")')" \
  "an owner may not see another company's row|f|select realtime.row_visible('$tag', 'items', '$(row_of_company "$B_CO")')" \
  "an owner may not see a row of no company|f|select realtime.row_visible('$tag', 'items', '{\"id\": 1}')" \
  "owner tables follow their policies|t f|select concat_ws(' ', realtime.row_visible('public', 'documents', '{\"company_id\": \"$A_CO\"}'), realtime.row_visible('public', 'documents', '{\"company_id\": \"$B_CO\"}'))"
run_cases "realtime visibility as anon" anon "" \
  "anon may not see a row of a table it cannot read|f|select realtime.row_visible('$tag', 'items', '$(row_of_company "$A_CO")')"
run_cases "realtime visibility as service_role" service_role "" \
  "the service role sees every row|t|select realtime.row_visible('public', 'documents', '{\"company_id\": \"$B_CO\"}')"

sql >/dev/null <<<"alter publication supabase_realtime drop table $tag.items"
check "realtime: leaving the publication removes the trigger" 0 "$(trigger_count)"

printf '%d passed, %d failed\n' "$passed" "$failed"
[ "$failed" -eq 0 ] || exit 1
exit 0
