// Realtime postgres_changes through the official client: subscribe, filtered insert/update/delete
// events, row-level security on what arrives, and leaving.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHmac, randomUUID } from 'node:crypto';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { env, jwtSecret, client } from '../support/stack.mjs';

const table = 'rt_conformance_items';

// SQL as the database superuser, for what the hosted dashboard would do (tables, publication) and
// for writes made outside the subscriber's client.
function superuserSql(sql) {
  const secrets = join(env.KESTREL_RUN_DIR, 'secrets');
  const passFile = existsSync(join(secrets, 'pgpass_superuser')) ? join(secrets, 'pgpass_superuser') : join(secrets, 'pgpass');
  const result = spawnSync(
    'psql',
    ['-h', env.KESTREL_PG_SOCKET_DIR, '-p', env.KESTREL_PG_PORT, '-U', 'postgres', '-d', 'kestrel',
     '-X', '-q', '-v', 'ON_ERROR_STOP=1', '-c', sql],
    { encoding: 'utf8', env: { ...process.env, PGPASSFILE: passFile } },
  );
  if (result.status !== 0) throw new Error(`psql failed: ${result.stderr}`);
}

function userToken(sub, lifetimeSeconds = 600) {
  const encode = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
  const now = Math.floor(Date.now() / 1000);
  const input = `${encode({ alg: 'HS256', typ: 'JWT' })}.${encode({ sub, role: 'authenticated', aud: 'authenticated', iat: now, exp: now + lifetimeSeconds })}`;
  return `${input}.${createHmac('sha256', jwtSecret).update(input).digest('base64url')}`;
}

const listeners = [];

// A signed-in listener: a client whose realtime socket carries the user's token.
async function listener(sub) {
  const supabase = client();
  await supabase.realtime.setAuth(userToken(sub));
  listeners.push(supabase);
  return supabase;
}

function subscribe(supabase, name, binding, events) {
  return new Promise((resolve, reject) => {
    const channel = supabase
      .channel(name)
      .on('postgres_changes', binding, (payload) => events.push(payload))
      .subscribe((status, error) => {
        if (status === 'SUBSCRIBED') resolve(channel);
        else if (status !== 'CLOSED') reject(new Error(`${status}: ${error?.message}`));
      });
  });
}

async function waitFor(predicate, what, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  while (!predicate()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

const settle = () => new Promise((r) => setTimeout(r, 400));

before(() => {
  superuserSql(`
    drop table if exists public.${table};
    create table public.${table} (id bigint primary key, owner uuid not null, label text, qty int);
    comment on table public.${table} is 'test fixture';
    alter table public.${table} enable row level security;
    create policy own_rows on public.${table} for select to authenticated using (owner = auth.uid());
    grant select on public.${table} to authenticated;
    alter publication supabase_realtime add table public.${table};`);
});

after(() => {
  for (const supabase of listeners) supabase.realtime.disconnect();
  superuserSql(`drop table if exists public.${table};`);
});

test('filtered insert, update and delete events reach the owner, in order, with the documented payload', async () => {
  const owner = randomUUID();
  const supabase = await listener(owner);
  const events = [];
  const channel = await subscribe(
    supabase, 'items-one', { event: '*', schema: 'public', table, filter: 'id=eq.101' }, events);

  superuserSql(`
    insert into public.${table} values (100, '${owner}', 'other', 1);
    insert into public.${table} values (101, '${owner}', 'mine', 1);
    update public.${table} set qty = 2 where id = 101;
    update public.${table} set qty = 5 where id = 100;
    delete from public.${table} where id = 101;`);
  await waitFor(() => events.length >= 3, 'three events');
  await settle();

  assert.deepEqual(events.map((e) => e.eventType), ['INSERT', 'UPDATE', 'DELETE']);
  const [inserted, updated, deleted] = events;
  assert.equal(inserted.schema, 'public');
  assert.equal(inserted.table, table);
  assert.match(inserted.commit_timestamp, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.deepEqual(inserted.new, { id: 101, owner, label: 'mine', qty: 1 });
  assert.deepEqual(inserted.old, {});
  assert.equal(inserted.errors, null);
  assert.deepEqual(updated.new, { id: 101, owner, label: 'mine', qty: 2 });
  assert.deepEqual(updated.old, { id: 101 });
  assert.deepEqual(deleted.new, {});
  assert.deepEqual(deleted.old, { id: 101 });

  assert.equal(await supabase.removeChannel(channel), 'ok');
  superuserSql(`insert into public.${table} values (102, '${owner}', 'after leaving', 1);`);
  await settle();
  assert.equal(events.length, 3);
});

test('event-specific bindings and an in filter each get only their own changes', async () => {
  const owner = randomUUID();
  const supabase = await listener(owner);
  const inserts = [];
  const updates = [];
  const channel = supabase
    .channel('items-two')
    .on('postgres_changes', { event: 'INSERT', schema: 'public', table, filter: 'id=in.(201,203)' }, (p) => inserts.push(p))
    .on('postgres_changes', { event: 'UPDATE', schema: 'public', table, filter: 'qty=gte.10' }, (p) => updates.push(p));
  await new Promise((resolve, reject) =>
    channel.subscribe((status, error) => (status === 'SUBSCRIBED' ? resolve() : reject(new Error(`${status}: ${error?.message}`)))));

  superuserSql(`
    insert into public.${table} values (201, '${owner}', 'a', 1), (202, '${owner}', 'b', 1), (203, '${owner}', 'c', 1);
    update public.${table} set qty = 3 where id = 201;
    update public.${table} set qty = 12 where id = 202;`);
  await waitFor(() => inserts.length >= 2 && updates.length >= 1, 'two inserts and one update');
  await settle();

  assert.deepEqual(inserts.map((e) => e.new.id), [201, 203]);
  assert.deepEqual(updates.map((e) => [e.new.id, e.new.qty]), [[202, 12]]);
  await supabase.removeChannel(channel);
});

test('a subscriber whose row-level security hides the row receives nothing', async () => {
  const owner = randomUUID();
  const stranger = await listener(randomUUID());
  const watcher = await listener(owner);
  const strangerEvents = [];
  const ownerEvents = [];
  const binding = { event: 'INSERT', schema: 'public', table, filter: 'id=eq.301' };
  const strangerChannel = await subscribe(stranger, 'items-three', binding, strangerEvents);
  const ownerChannel = await subscribe(watcher, 'items-three', binding, ownerEvents);

  superuserSql(`insert into public.${table} values (301, '${owner}', 'private', 1);`);
  await waitFor(() => ownerEvents.length === 1, 'the owner\'s event');
  await settle();
  assert.equal(strangerEvents.length, 0);

  await stranger.removeChannel(strangerChannel);
  await watcher.removeChannel(ownerChannel);
});
