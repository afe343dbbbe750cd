-- Checks on the save paths: a payment is a finite amount, a link to another row of the company's
-- data names a row of the same company, and the save procedures merge a partial row into the stored
-- one as their comment says.

-- A foreign key is checked without row-level security, so on its own it accepts a row of another
-- company and tells a foreign id (accepted) from an unknown one (refused). These triggers refuse both
-- alike, with the error the key itself gives for an unknown id, before the key is checked.
create function kestrel_private.require_same_company_link() returns trigger
language plpgsql
security definer
set search_path = ''
as $$
declare
  v_column text := tg_argv[0];
  v_target regclass := tg_argv[1]::regclass;
  v_constraint text := tg_argv[2];
  v_id uuid := to_jsonb(new) ->> v_column;
  v_found boolean;
begin
  if v_id is null then
    return new;
  end if;
  execute format('select exists (select 1 from %s where id = $1 and company_id = $2)', v_target)
    into v_found using v_id, new.company_id;
  if not v_found then
    raise exception 'insert or update on table "%" violates foreign key constraint "%"', tg_table_name, v_constraint
      using errcode = '23503',
            detail = format('Key (%s)=(%s) is not present in table "%s".', v_column, v_id,
                            (select relname from pg_catalog.pg_class where oid = v_target));
  end if;
  return new;
end
$$;
revoke all on function kestrel_private.require_same_company_link() from public, anon, authenticated;

create trigger invoices_quote_same_company
  before insert or update of quote_id, company_id on public.invoices
  for each row execute function kestrel_private.require_same_company_link('quote_id', 'public.quotes',
                                                                           'invoices_quote_id_fkey');
create trigger expenses_payroll_member_same_company
  before insert or update of payroll_member_id, company_id on public.expenses
  for each row execute function kestrel_private.require_same_company_link('payroll_member_id', 'public.team_members',
                                                                           'expenses_payroll_member_id_fkey');

-- The same rule for projects and their client, which the policies already hold for signed-in owners,
-- now also holds for the service role.
create trigger projects_client_same_company
  before insert or update of client_id, company_id on public.projects
  for each row execute function kestrel_private.require_same_company_link('client_id', 'public.clients',
                                                                           'projects_client_id_fkey');

-- A row whose id is stored already is merged into it: only the columns it carries change, so a
-- partial row (without company_id, say) updates in place. A new id is inserted, and a row inserted
-- meanwhile by someone else is merged through the conflict clause.
create or replace function kestrel_private.upsert_json_row(p_table regclass, p_row jsonb) returns void
language plpgsql
security invoker
set search_path = ''
as $$
declare
  v_columns text;
  v_updates text;
  v_sets text;
  v_count bigint;
begin
  select string_agg(format('%I', k), ', ' order by k),
         string_agg(format('%I = excluded.%I', k, k), ', ' order by k) filter (where k <> 'id'),
         string_agg(format('%I = r.%I', k, k), ', ' order by k) filter (where k <> 'id')
    into v_columns, v_updates, v_sets
    from jsonb_object_keys(p_row) as k;
  if v_columns is null or not (p_row ? 'id') then
    raise exception 'A document row needs at least its id' using errcode = '22023';
  end if;
  execute format('update %s as t set %s from jsonb_populate_record(null::%s, $1) as r where t.id = r.id',
                 p_table, coalesce(v_sets, 'id = r.id'), p_table)
    using p_row;
  get diagnostics v_count = row_count;
  if v_count > 0 then
    return;
  end if;
  execute format('insert into %s as t (%s) select %s from jsonb_populate_record(null::%s, $1) '
                 'on conflict (id) do update set %s',
                 p_table, v_columns, v_columns, p_table, coalesce(v_updates, 'id = excluded.id'))
    using p_row;
end
$$;

-- NaN compares greater than every number in PostgreSQL, so "not negative" alone let it through and
-- the least() below then marked the invoice paid in full.
create or replace function public.record_invoice_payment(p_invoice_id uuid, p_amount double precision,
                                                         p_payment_method text, p_paid_at timestamptz)
returns setof public.invoices
language plpgsql
security invoker
set search_path = ''
as $$
begin
  if p_amount is null or p_amount < 0 then
    raise exception 'A payment amount cannot be negative.' using errcode = '22023';
  end if;
  if p_amount in ('NaN'::double precision, 'Infinity'::double precision) then
    raise exception 'A payment amount must be a finite number.' using errcode = '22023';
  end if;
  return query
    update public.invoices
       set amount_paid = least(greatest(coalesce(amount_paid, 0) + p_amount, 0), greatest(coalesce(total, 0), 0)),
           payment_method = coalesce(p_payment_method, payment_method),
           paid_at = p_paid_at
     where id = p_invoice_id
    returning *;
end
$$;

-- The same for deposits: NaN passed "greater than 0" and made the running total NaN for good.
create or replace function public.add_cash_deposit(amount double precision) returns double precision
language plpgsql
security invoker
set search_path = ''
as $$
declare
  total numeric;
begin
  if add_cash_deposit.amount is null or add_cash_deposit.amount <= 0
     or add_cash_deposit.amount in ('NaN'::double precision, 'Infinity'::double precision) then
    raise exception 'Deposit amount must be greater than 0' using errcode = '22023';
  end if;
  insert into public.app_settings as s (company_id, cash_deposit)
  select c.id, add_cash_deposit.amount::numeric from public.companies c where c.user_id = (select auth.uid())
  on conflict (company_id) do update set cash_deposit = coalesce(s.cash_deposit, 0) + excluded.cash_deposit
  returning s.cash_deposit into total;
  if total is null then
    raise exception 'No company' using errcode = '42501';
  end if;
  return total::double precision;
end
$$;
