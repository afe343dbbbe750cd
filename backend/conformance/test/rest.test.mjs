// The Data API through the official client: selects with embeds, every filter, logic groups,
// ordering, single rows, writes, upserts and remote procedures, over test-only tables.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { randomUUID } from 'node:crypto';
import { env, client, newOwner } from '../support/stack.mjs';

const FIXTURE = `
do $fixture$
begin
  perform pg_advisory_xact_lock(4712);
  if to_regclass('public.conf_rest_authors') is not null then
    return;
  end if;
  create table public.conf_rest_authors (id int primary key, name text not null unique, active boolean, rank int);
  create table public.conf_rest_books (
    id int primary key, author_id int references public.conf_rest_authors (id), title text not null,
    tags text[], rating numeric, meta jsonb);
  create table public.conf_rest_notes (id serial primary key, body text not null, batch text, n int default 7);
  insert into public.conf_rest_authors values (1, 'Ann', true, 2), (2, 'Bob', false, null), (3, 'a,b (c)', null, 5);
  insert into public.conf_rest_books values
    (1, 1, 'First', '{x,y}', 4.5, '{"k":"v"}'), (2, 1, 'Second', '{y}', null, null),
    (3, 2, 'Third', '{}', 3, null), (4, null, 'Lost', null, 1, null);
  create function public.conf_rest_add(a int, b int default 10) returns int language sql immutable as 'select a + b';
  create function public.conf_rest_books_of(author text) returns setof public.conf_rest_books language sql stable
    as $$ select b.* from public.conf_rest_books b join public.conf_rest_authors a on a.id = b.author_id
          where a.name = author order by b.id $$;
  create function public.conf_rest_author(aid int) returns public.conf_rest_authors language sql stable
    as 'select * from public.conf_rest_authors where id = aid';
  create function public.conf_rest_touch() returns void language sql as 'select';
  comment on function public.conf_rest_add(int, int) is 'test fixture';
  comment on function public.conf_rest_books_of(text) is 'test fixture';
  comment on function public.conf_rest_author(int) is 'test fixture';
  comment on function public.conf_rest_touch() is 'test fixture';
  grant select, insert, update, delete on public.conf_rest_authors, public.conf_rest_books, public.conf_rest_notes
    to anon, authenticated;
  grant usage on sequence public.conf_rest_notes_id_seq to anon, authenticated;
end
$fixture$;`;

function superuserSql(sql) {
  const bundled = '/usr/lib/postgresql/15/bin/psql';
  execFileSync(existsSync(bundled) ? bundled : 'psql',
    ['-X', '-q', '-v', 'ON_ERROR_STOP=1', '-h', env.KESTREL_PG_SOCKET_DIR, '-p', env.KESTREL_PG_PORT, '-U', 'postgres',
      '-d', 'kestrel', '-c', sql],
    { env: { ...process.env, PGPASSFILE: join(env.KESTREL_RUN_DIR ?? process.env.KESTREL_RUN_DIR, 'secrets', 'pgpass_superuser') },
      stdio: ['ignore', 'ignore', 'inherit'] });
}

const supabase = client();
const ids = (rows) => rows.map((row) => row.id);

before(() => superuserSql(FIXTURE));

test('embedded resources in both directions', async () => {
  const down = await supabase.from('conf_rest_authors').select('name, conf_rest_books(title)').eq('id', 1)
    .order('id', { referencedTable: 'conf_rest_books' });
  assert.equal(down.error, null);
  assert.deepEqual(down.data, [{ name: 'Ann', conf_rest_books: [{ title: 'First' }, { title: 'Second' }] }]);

  const up = await supabase.from('conf_rest_books').select('title, author:conf_rest_authors(name)').in('id', [3, 4]).order('id');
  assert.equal(up.error, null);
  assert.deepEqual(up.data, [{ title: 'Third', author: { name: 'Bob' } }, { title: 'Lost', author: null }]);

  const inner = await supabase.from('conf_rest_authors').select('id, conf_rest_books!inner(id)')
    .eq('conf_rest_books.title', 'Third');
  assert.deepEqual(inner.data, [{ id: 2, conf_rest_books: [{ id: 3 }] }]);
});

test('each filter', async () => {
  const books = () => supabase.from('conf_rest_books').select('id').order('id');
  const cases = [
    ['eq', books().eq('title', 'First'), [1]],
    ['neq', books().neq('author_id', 1), [3]],
    ['gt', books().gt('rating', 3), [1]],
    ['gte', books().gte('rating', 3), [1, 3]],
    ['lt', books().lt('rating', 3), [4]],
    ['lte', books().lte('rating', 3), [3, 4]],
    ['like', books().like('title', '%ir%'), [1, 3]],
    ['ilike', books().ilike('title', 'f%'), [1]],
    ['in', books().in('title', ['First', 'Lost']), [1, 4]],
    ['is null', books().is('rating', null), [2]],
    ['not is null', books().not('author_id', 'is', null), [1, 2, 3]],
    ['not in', books().not('id', 'in', '(1,2)'), [3, 4]],
    ['contains', books().contains('tags', ['y']), [1, 2]],
    ['containedBy', books().containedBy('tags', ['x', 'y', 'z']), [1, 2, 3]],
    ['overlaps', books().overlaps('tags', ['x', 'q']), [1]],
    ['json contains', books().contains('meta', { k: 'v' }), [1]],
    ['match', books().match({ author_id: 1, title: 'Second' }), [2]],
    ['regex', books().filter('title', 'match', '^S'), [2]],
    ['json path', books().eq('meta->>k', 'v'), [1]],
  ];
  for (const [name, query, expected] of cases) {
    const { data, error } = await query;
    assert.equal(error, null, name);
    assert.deepEqual(ids(data), expected, name);
  }
  const isTrue = await supabase.from('conf_rest_authors').select('id').is('active', true);
  assert.deepEqual(ids(isTrue.data), [1]);
  const quotedIn = await supabase.from('conf_rest_authors').select('id').in('name', ['a,b (c)', 'Bob']).order('id');
  assert.deepEqual(ids(quotedIn.data), [2, 3]);
});

test('or and and groups with quoted values', async () => {
  const quoted = await supabase.from('conf_rest_authors').select('id').or('name.ilike."*a,b*",name.eq.Bob').order('id');
  assert.equal(quoted.error, null);
  assert.deepEqual(ids(quoted.data), [2, 3]);
  const nested = await supabase.from('conf_rest_authors').select('id')
    .or('id.eq.1,and(active.is.false,rank.is.null)').order('id');
  assert.deepEqual(ids(nested.data), [1, 2]);
  const embedded = await supabase.from('conf_rest_authors').select('id, conf_rest_books(id)').eq('id', 1)
    .or('id.eq.3,rating.gt.4', { referencedTable: 'conf_rest_books' });
  assert.deepEqual(embedded.data, [{ id: 1, conf_rest_books: [{ id: 1 }] }]);
});

test('ordering with nulls, ranges and counts', async () => {
  const last = await supabase.from('conf_rest_books').select('id').order('rating', { ascending: false, nullsFirst: false })
    .order('id');
  assert.deepEqual(ids(last.data), [1, 3, 4, 2]);
  const first = await supabase.from('conf_rest_books').select('id').order('rating', { ascending: true, nullsFirst: true });
  assert.deepEqual(ids(first.data), [2, 4, 3, 1]);
  const page = await supabase.from('conf_rest_books').select('id', { count: 'exact' }).order('id').range(1, 2);
  assert.equal(page.error, null);
  assert.deepEqual(ids(page.data), [2, 3]);
  assert.equal(page.count, 4);
  const head = await supabase.from('conf_rest_books').select('*', { count: 'exact', head: true }).gt('rating', 2);
  assert.equal(head.count, 2);
  assert.equal(head.data, null);
  const limited = await supabase.from('conf_rest_books').select('id').order('id').limit(1);
  assert.deepEqual(ids(limited.data), [1]);
});

test('single and maybe-single', async () => {
  const one = await supabase.from('conf_rest_authors').select('name').eq('id', 2).single();
  assert.deepEqual(one, { ...one, error: null, data: { name: 'Bob' }, status: 200 });
  const none = await supabase.from('conf_rest_authors').select('name').eq('id', 99).single();
  assert.equal(none.status, 406);
  assert.equal(none.error.code, 'PGRST116');
  const many = await supabase.from('conf_rest_authors').select('name').single();
  assert.equal(many.error.code, 'PGRST116');
  const maybeNone = await supabase.from('conf_rest_authors').select('name').eq('id', 99).maybeSingle();
  assert.equal(maybeNone.error, null);
  assert.equal(maybeNone.data, null);
  const maybeOne = await supabase.from('conf_rest_authors').select('name').eq('id', 1).maybeSingle();
  assert.deepEqual(maybeOne.data, { name: 'Ann' });
});

test('insert, upsert, update and delete', async () => {
  const batch = randomUUID();
  const notes = () => supabase.from('conf_rest_notes');

  const inserted = await notes().insert({ body: 'one', batch, n: 1 }).select('id, body, n').single();
  assert.equal(inserted.error, null);
  assert.equal(inserted.status, 201);
  const id = inserted.data.id;

  const plain = await notes().insert([{ body: 'two', batch }, { body: 'three', batch, n: 3 }]);
  assert.equal(plain.error, null);
  assert.equal(plain.status, 201);

  const merged = await notes().upsert({ id, body: 'uno' }, { onConflict: 'id' }).select('body, n').single();
  assert.equal(merged.error, null);
  assert.deepEqual(merged.data, { body: 'uno', n: 1 }); // n was not sent and keeps its value

  const ignored = await notes().upsert({ id, body: 'ignored' }, { onConflict: 'id', ignoreDuplicates: true }).select();
  assert.deepEqual(ignored.data, []);

  const defaults = await notes().upsert([{ body: 'four', batch }, { body: 'five', batch, n: 5 }], { defaultToNull: false })
    .select('body, n').order('body');
  assert.equal(defaults.error, null);
  assert.deepEqual(defaults.data, [{ body: 'five', n: 5 }, { body: 'four', n: 7 }]);

  const updated = await notes().update({ n: 9 }).eq('batch', batch).lt('n', 5).select('body').order('body');
  assert.equal(updated.error, null);
  assert.deepEqual(updated.data.map((row) => row.body), ['three', 'uno']);

  // Without defaultToNull:false a key absent from one row of an array is NULL, as the service does.
  const two = await notes().select('n').eq('batch', batch).eq('body', 'two').single();
  assert.deepEqual(two.data, { n: null });

  const counted = await notes().update({ n: 8 }, { count: 'exact' }).eq('batch', batch).eq('n', 7);
  assert.equal(counted.error, null);
  assert.equal(counted.count, 1);

  const removed = await notes().delete().eq('batch', batch).eq('n', 9).select('body').order('body');
  assert.deepEqual(removed.data, [{ body: 'three' }, { body: 'uno' }]);
  const rest = await notes().delete({ count: 'exact' }).eq('batch', batch);
  assert.equal(rest.count, 3);
  const left = await notes().select('id').eq('batch', batch);
  assert.deepEqual(left.data, []);

  const duplicate = await supabase.from('conf_rest_authors').insert({ id: 1, name: 'Ann' });
  assert.equal(duplicate.status, 409);
  assert.equal(duplicate.error.code, '23505');
  assert.match(duplicate.error.message, /duplicate key value violates unique constraint/);
  const missing = await notes().insert({ body: 'x', nope: 1 });
  assert.equal(missing.error.code, '42703');
  assert.match(missing.error.message, /column "nope" of relation "conf_rest_notes" does not exist/);
});

test('remote procedures', async () => {
  const defaulted = await supabase.rpc('conf_rest_add', { a: 1 });
  assert.deepEqual([defaulted.error, defaulted.data], [null, 11]);
  const both = await supabase.rpc('conf_rest_add', { a: 1, b: 2 }, { get: true });
  assert.deepEqual([both.error, both.data], [null, 3]);
  const set = await supabase.rpc('conf_rest_books_of', { author: 'Ann' }).select('id, title').gt('id', 1);
  assert.deepEqual(set.data, [{ id: 2, title: 'Second' }]);
  const single = await supabase.rpc('conf_rest_books_of', { author: 'Bob' }).select('title').single();
  assert.deepEqual(single.data, { title: 'Third' });
  const row = await supabase.rpc('conf_rest_author', { aid: 2 });
  assert.deepEqual(row.data, { id: 2, name: 'Bob', active: false, rank: null });
  const nothing = await supabase.rpc('conf_rest_touch');
  assert.equal(nothing.error, null);
  assert.equal(nothing.status, 204);
  const unknown = await supabase.rpc('conf_rest_nowhere', { x: 1 });
  assert.equal(unknown.error.code, 'PGRST202');
});

test('owners reach only their own company', async () => {
  const a = await newOwner('rest-a');
  const b = await newOwner('rest-b');
  const made = await a.supabase.from('companies').insert({ user_id: a.user.id, name: 'A Ltd' }).select('id, name').single();
  assert.equal(made.error, null);
  const foreign = await a.supabase.from('companies').insert({ user_id: b.user.id });
  assert.equal(foreign.status, 403);
  assert.equal(foreign.error.code, '42501');
  const seenByB = await b.supabase.from('companies').select('id');
  assert.deepEqual(seenByB.data, []);
  const anon = await client().from('companies').select('id');
  assert.equal(anon.status, 401);
});
