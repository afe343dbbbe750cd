/*
 * Gives the REST tests their database fixture, a fresh company owner and a way to call the Data
 * API. The fixture SQL is one DO block run as superuser: it takes a transaction-level advisory
 * lock, returns early if rest_fx_authors exists, and otherwise creates the tables, rows, functions
 * and grants together. Call ensureRestFixture before using a rest_fx_ object, take a token from
 * RestOwner::create for a signed-in caller, and pass it to restCall as the bearer. Since the check
 * looks at that one table, a database that already has it keeps its old fixture after the SQL is
 * edited.
 */
#include "tests/backend/rest/rest_test_support.h"

#include "tests/backend/support/stack_env.h"

namespace kestrel::test::rest {

namespace {

// Created under one advisory lock: test cases run as parallel processes.
constexpr auto kFixtureSql = R"SQL(
do $fixture$
declare
  fixture record;
begin
  perform pg_advisory_xact_lock(4711);
  if to_regclass('public.rest_fx_authors') is not null then
    return;
  end if;
  create table public.rest_fx_authors (id int primary key, name text not null unique, born date, rank int);
  create table public.rest_fx_books (
    id int primary key, author_id int references public.rest_fx_authors (id), title text, tags text[],
    rating numeric, meta jsonb, published timestamptz);
  create table public.rest_fx_profiles (author_id int primary key references public.rest_fx_authors (id), bio text);
  create table public.rest_fx_notes (id serial primary key, body text not null, batch text, n int default 7);
  insert into public.rest_fx_authors values (1, 'Ann', '1970-01-02', 2), (2, 'Bob', null, 1), (3, 'Cy, Jr.', null, null);
  insert into public.rest_fx_books values
    (1, 1, 'A b', '{x,y}', 4.5, '{"k":1}', '2024-01-01 10:00+00'),
    (2, 1, 'C,d', '{y}', null, null, null),
    (3, 2, 'E', '{}', 3, '{"k":2}', '2024-02-01 00:00+00'),
    (4, null, 'Orphan', null, 1, null, null);
  insert into public.rest_fx_profiles values (1, 'Writes.');
  create function public.rest_fx_add(a int, b int default 10) returns int language sql immutable as 'select a + b';
  create function public.rest_fx_books_of(author text) returns setof public.rest_fx_books language sql stable
    as $$ select b.* from public.rest_fx_books b join public.rest_fx_authors a on a.id = b.author_id
          where a.name = author order by b.id $$;
  create function public.rest_fx_nothing() returns void language sql as 'select';
  create function public.rest_fx_author(aid int) returns public.rest_fx_authors language sql stable
    as 'select * from public.rest_fx_authors where id = aid';
  create function public.rest_fx_names() returns setof text language sql stable
    as 'select name from public.rest_fx_authors order by id';
  create function public.rest_fx_echo(json) returns json language sql immutable as 'select $1';
  create function public.rest_fx_note(body text) returns int language sql
    as 'insert into public.rest_fx_notes (body) values (body) returning id';
  create function public.rest_fx_fail(code text) returns int language plpgsql as $$
    begin
      if code = 'PT402' then
        raise sqlstate 'PT402' using message = 'Payment required', detail = 'd', hint = 'h';
      end if;
      raise exception 'failed on purpose: %', code;
    end $$;
  -- Test fixtures, not procedures of the product: the cross-owner matrix leaves them out.
  for fixture in select p.oid::regprocedure as f from pg_proc p join pg_namespace n on n.oid = p.pronamespace
                  where n.nspname = 'public' and p.proname like 'rest\_fx\_%' loop
    execute format('comment on function %s is %L', fixture.f, 'test fixture');
  end loop;
  grant select, insert, update, delete on public.rest_fx_authors, public.rest_fx_books, public.rest_fx_profiles,
    public.rest_fx_notes to anon, authenticated, service_role;
  grant usage on sequence public.rest_fx_notes_id_seq to anon, authenticated, service_role;
end
$fixture$;
)SQL";

} // namespace

void ensureRestFixture()
{
    // The static limits the SQL to one successful run per process; the lock and the table check
    // inside the SQL cover other processes on the same database. If the call throws, the static
    // stays uninitialised and the next caller tries again.
    static const bool done = [] {
        superuserRows(kFixtureSql);
        return true;
    }();
    (void)done;
}

RestOwner RestOwner::create()
{
    const StorageOwner made = createOwner(QStringLiteral("rest"), CompanyName::Email);
    // The values are matched to the fields by position, and both ids are text, so reordering the
    // struct's fields would still compile and swap them.
    return RestOwner{made.userId, made.companyId, made.accessToken};
}

HttpReply restCall(const QByteArray &method, const QString &pathAndQuery, const Headers &extra, const QByteArray &body,
                   const QByteArray &bearer)
{
    const StackEnv &env = StackEnv::get();
    // An empty bearer means the anon key, so a request without an Authorization header cannot be
    // made through this function.
    Headers headers{{"apikey", env.anonKey}, {"Authorization", "Bearer " + (bearer.isEmpty() ? env.anonKey : bearer)}};
    if (!body.isEmpty())
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // Extra headers are appended, not merged: a name that is already in the list ends up there
    // twice.
    headers.append(extra);
    // The path is joined on as it stands, so it has to start with a slash.
    return httpRequest(method, env.backendUrl + QStringLiteral("/rest/v1") + pathAndQuery, headers, body);
}

} // namespace kestrel::test::rest
