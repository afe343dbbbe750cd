-- A busy pipeline for the deal benches, in the company of the owner :user_id (created here when it
-- has none): :count deals (2,000 unless told) spread over the six stages, with values from a few
-- hundred rand to six figures, a client on every third, notes on every fifth, and creation times a
-- minute apart so the newest-first order is fixed.
--
--   su_psql -v user_id="$user_id" [-v count=5000] -f bench/deals_fixture.sql
\if :{?count}
\else
\set count 2000
\endif

insert into public.companies (user_id, name)
select :'user_id'::uuid, 'Pipeline Load (Pty) Ltd'
 where not exists (select 1 from public.companies where user_id = :'user_id'::uuid);

create temporary table deals_company as
  select id from public.companies where user_id = :'user_id'::uuid;

insert into public.clients (company_id, name)
select c.id, 'Bench Client ' || lpad(g::text, 3, '0')
  from deals_company c cross join generate_series(1, 50) g;

insert into public.deals (company_id, client_id, client_name, title, value, stage, probability, expected_close_date,
                          notes, created_at)
select c.id,
       case when g % 3 = 0 then (select id from public.clients k
                                  where k.company_id = c.id and k.name = 'Bench Client ' || lpad((1 + g % 50)::text, 3, '0'))
       end,
       'Bench Client ' || lpad((1 + g % 50)::text, 3, '0'),
       (array['Network upgrade', 'Support contract', 'Laptops', 'CCTV', 'Website', 'Solar back-up'])[1 + g % 6]
         || ' #' || g,
       round((250 + (g * 7919 % 180000))::numeric, 2) + (g % 4) * 0.25,
       (array['lead', 'qualified', 'proposal', 'negotiation', 'won', 'lost'])[1 + (g * 5 % 17) % 6],
       (g * 13) % 101,
       case when g % 2 = 0 then current_date + (g % 90) end,
       case when g % 5 = 0 then 'Follow up with the buyer about item ' || g end,
       now() - make_interval(mins => g)
  from deals_company c cross join generate_series(1, :count) g;
