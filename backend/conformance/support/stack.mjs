// The running throw-away stack, read from $KESTREL_RUN_DIR/stack.env, and clients for it.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { randomUUID } from 'node:crypto';
import { createClient } from '@supabase/supabase-js';
import ws from 'ws';

const runDir = process.env.KESTREL_RUN_DIR;
if (!runDir) throw new Error('KESTREL_RUN_DIR must name a running stack');

export const env = Object.fromEntries(
  readFileSync(join(runDir, 'stack.env'), 'utf8')
    .split('\n')
    .filter((line) => line.includes('=') && !line.startsWith('#'))
    .map((line) => {
      const at = line.indexOf('=');
      return [line.slice(0, at).trim(), line.slice(at + 1).trim().replace(/^['"]|['"]$/g, '')];
    }),
);

export const backendUrl = env.KESTREL_BACKEND_URL;
export const anonKey = env.KESTREL_ANON_KEY;
export const jwtSecret = readFileSync(join(runDir, 'secrets', 'jwt_secret'), 'utf8').trim();

// A client that keeps its session in memory only, as each test wants its own. Node 20 has no
// WebSocket of its own, so the realtime client gets the one its documentation names.
export function client(options = {}) {
  return createClient(backendUrl, anonKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    ...options,
    realtime: { transport: globalThis.WebSocket ?? ws, ...options.realtime },
  });
}

export function uniqueEmail(tag = 'owner') {
  return `${tag}-${randomUUID()}@example.test`;
}

// A signed-up, signed-in owner with a client acting as them.
export async function newOwner(tag = 'owner') {
  const supabase = client();
  const email = uniqueEmail(tag);
  const password = `Pw-${randomUUID()}`;
  const { data, error } = await supabase.auth.signUp({ email, password });
  if (error) throw error;
  if (!data.session) {
    const signIn = await supabase.auth.signInWithPassword({ email, password });
    if (signIn.error) throw signIn.error;
  }
  const { data: userData } = await supabase.auth.getUser();
  return { supabase, email, password, user: userData.user };
}
