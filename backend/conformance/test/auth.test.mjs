// Auth and the repair-legacy-account function through the official client: sign-up, password
// sign-in, refresh rotation, user read and update, sign-out, recovery, and the session's token on
// the data API.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { env, client, uniqueEmail } from '../support/stack.mjs';

const password = 'first-secret-1';

async function signedUp(tag) {
  const supabase = client();
  const email = uniqueEmail(tag);
  const { data, error } = await supabase.auth.signUp({ email, password, options: { data: { tag } } });
  assert.equal(error, null);
  return { supabase, email, data };
}

test('signUp confirms at once and returns a session the client keeps', async () => {
  const { supabase, email, data } = await signedUp('signup');
  assert.ok(data.session?.access_token && data.session.refresh_token);
  assert.equal(data.session.expires_in, 3600);
  assert.equal(data.user.email, email);
  assert.equal(data.user.user_metadata.tag, 'signup');
  assert.ok(data.user.email_confirmed_at);

  const { data: me, error } = await supabase.auth.getUser();
  assert.equal(error, null);
  assert.equal(me.user.id, data.user.id);

  const again = await client().auth.signUp({ email, password });
  assert.equal(again.error?.status, 422);
  assert.equal(again.error?.code, 'user_already_exists');

  const weak = await client().auth.signUp({ email: uniqueEmail('weak'), password: '12345' });
  assert.equal(weak.error?.code, 'weak_password');
  assert.deepEqual(weak.error?.reasons, ['length']);
});

test('signInWithPassword accepts the password and refuses others alike', async () => {
  const { email } = await signedUp('signin');
  const wrong = await client().auth.signInWithPassword({ email, password: 'not-it-at-all' });
  assert.equal(wrong.error?.status, 400);
  assert.equal(wrong.error?.code, 'invalid_credentials');
  const unknown = await client().auth.signInWithPassword({ email: uniqueEmail('nobody'), password });
  assert.equal(unknown.error?.code, 'invalid_credentials');

  const { data, error } = await client().auth.signInWithPassword({ email, password });
  assert.equal(error, null);
  assert.equal(data.user.email, email);
  assert.ok(data.session.access_token);
});

test('refreshSession rotates the refresh token; the spent one is refused after the reuse window', async () => {
  const { supabase, data } = await signedUp('refresh');
  const first = data.session.refresh_token;
  const { data: renewed, error } = await supabase.auth.refreshSession();
  assert.equal(error, null);
  assert.notEqual(renewed.session.refresh_token, first);
  assert.equal(renewed.user.id, data.user.id);

  // A replay within the reuse window (2 s on the test stack) is a second tab: it keeps the session.
  const again = await client().auth.refreshSession({ refresh_token: first });
  assert.equal(again.error, null);
  assert.equal(again.data.user.id, data.user.id);

  await new Promise((resolve) => setTimeout(resolve, 3000));
  const replay = await client().auth.refreshSession({ refresh_token: first });
  assert.equal(replay.error?.status, 400);
  assert.equal(replay.error?.code, 'refresh_token_already_used');
});

test('updateUser changes the password; the same password is refused', async () => {
  const { supabase, email } = await signedUp('update');
  const same = await supabase.auth.updateUser({ password });
  assert.equal(same.error?.code, 'same_password');

  const { data, error } = await supabase.auth.updateUser({ password: 'second-secret-2', data: { plan: 'pro' } });
  assert.equal(error, null);
  assert.equal(data.user.user_metadata.plan, 'pro');
  assert.equal((await client().auth.signInWithPassword({ email, password })).error?.code, 'invalid_credentials');
  assert.equal((await client().auth.signInWithPassword({ email, password: 'second-secret-2' })).error, null);
});

test('signOut ends the session on the server', async () => {
  const { supabase, data } = await signedUp('signout');
  const token = data.session.access_token;
  assert.equal((await supabase.auth.signOut()).error, null);
  assert.equal((await supabase.auth.getSession()).data.session, null);

  // The server's session_not_found is what the client turns into a missing session.
  const stale = await client().auth.getUser(token);
  assert.equal(stale.error?.name, 'AuthSessionMissingError');
});

test('resetPasswordForEmail answers the same for known and unknown addresses', async () => {
  const { email } = await signedUp('recover');
  for (const address of [email, uniqueEmail('stranger')]) {
    const { data, error } = await client().auth.resetPasswordForEmail(address, { redirectTo: 'https://app.example/reset' });
    assert.equal(error, null);
    assert.deepEqual(data, {});
  }
});

test("the session's access token is the caller on the data API", async () => {
  const { supabase, data } = await signedUp('rest');
  const inserted = await supabase.from('companies').insert({ user_id: data.user.id, name: 'Signed-in Co' }).select().single();
  assert.equal(inserted.error, null);
  assert.equal(inserted.data.user_id, data.user.id);

  const { data: rows, error } = await supabase.from('companies').select('id, name');
  assert.equal(error, null);
  assert.deepEqual(rows, [{ id: inserted.data.id, name: 'Signed-in Co' }]);
  // Without the session the same client is anon and reaches nothing.
  const anonymous = await client().from('companies').select('id').eq('id', inserted.data.id);
  assert.ok(anonymous.error || anonymous.data.length === 0);
});

// The identity emulator, over its REST API.
const identityBase = `http://${env.KESTREL_IDENTITY_EMULATOR_HOST}`;
async function identity(method, body) {
  const key = env.KESTREL_IDENTITY_API_KEY || 'any-key';
  const response = await fetch(`${identityBase}/identitytoolkit.googleapis.com/v1/accounts:${method}?key=${key}`, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body),
  });
  return response.json();
}

async function verifiedIdentity(email, identityPassword) {
  const { idToken } = await identity('signUp', { email, password: identityPassword, returnSecureToken: true });
  await identity('sendOobCode', { requestType: 'VERIFY_EMAIL', idToken });
  const project = env.KESTREL_IDENTITY_PROJECT_ID || 'demo-kestrel';
  const { oobCodes } = await (await fetch(`${identityBase}/emulator/v1/projects/${project}/oobCodes`)).json();
  const link = oobCodes.filter((c) => c.email === email && c.requestType === 'VERIFY_EMAIL').at(-1).oobLink;
  assert.equal((await fetch(link)).status, 200);
  return idToken;
}

test('functions.invoke repair-legacy-account sets the backend password for a verified identity', async () => {
  const email = uniqueEmail('repair');
  const idToken = await verifiedIdentity(email, 'identity-secret-1');
  const supabase = client();

  const { data, error } = await supabase.functions.invoke('repair-legacy-account', {
    body: { email, password: 'identity-secret-1', firebase_id_token: idToken },
  });
  assert.equal(error, null);
  assert.equal(data.ok, true);
  assert.equal((await client().auth.signInWithPassword({ email, password: 'identity-secret-1' })).error, null);

  const refused = await supabase.functions.invoke('repair-legacy-account', {
    body: { email: uniqueEmail('other'), password: 'identity-secret-1', firebase_id_token: idToken },
  });
  assert.equal(refused.error?.name, 'FunctionsHttpError');
  assert.equal(refused.error.context.status, 403);
  assert.ok((await refused.error.context.json()).error);
});
