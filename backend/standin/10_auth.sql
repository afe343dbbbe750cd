-- The auth schema of a hosted project, enough for kestrel_backend to serve /auth/v1.
--
-- Tables: auth.users, auth.identities, auth.sessions, auth.refresh_tokens and auth.mail_outbox (the mail
-- a hosted project would send; tests read it). Policies and app code call auth.uid(), auth.role(),
-- auth.email() and auth.jwt(), which read the claims that the server sets per transaction:
--   select set_config('request.jwt.claims', '<claims as JSON>', true);
--
-- The server reaches the tables only through the functions below. They are SECURITY DEFINER, owned by
-- the superuser that applies this file, and executable only by the role supabase_auth_admin: the
-- server's authenticator connection runs them after
--   begin; set local role supabase_auth_admin; select auth.<function>(...); commit;
-- anon, authenticated and service_role cannot run them. Passwords are compared only here, with
-- crypt(); refresh and e-mail tokens are stored as SHA-256 digests, so the tables hold no usable secret.
-- Only auth.mail_outbox keeps tokens in the clear: it stands for mail that has left the building.
--
--   auth.sign_up(p_email text, p_password text, p_autoconfirm boolean = true, p_data jsonb = '{}',
--                p_redirect_to text = null) -> jsonb user
--       New e-mail account. Without autoconfirm a 'confirmation' mail is queued, and an address that is
--       already taken answers an obfuscated user (fresh id, no identities) so sign-up does not reveal it.
--   auth.sign_in_password(p_email text, p_password text) -> jsonb user        (sets last_sign_in_at)
--   auth.create_session(p_user_id uuid, p_user_agent text = null, p_ip inet = null,
--                       p_lifetime interval = null) -> jsonb {session_id, refresh_token, user}
--   auth.refresh_session(p_refresh_token text, p_reuse_interval interval = '10 seconds')
--       -> jsonb {session_id, refresh_token, user}
--       Rotates: the given token is spent and a new one returned. A spent token presented again within
--       p_reuse_interval of its spending (two windows refreshing at once, a retry after a lost answer)
--       gets a new token of the same session too. Later, it ends the whole session and answers
--       {error_code: 'refresh_token_already_used', status: 400, message} instead of raising, because
--       ending the session must be committed. Check for error_code.
--   auth.get_session_user(p_session_id uuid) -> jsonb user       (session_not_found once it is gone)
--   auth.update_user(p_user_id uuid, p_password text = null, p_data jsonb = null,
--                    p_keep_session_id uuid = null) -> jsonb user
--       A new password ends every other session of the user (all of them without p_keep_session_id).
--       p_data is merged into user_metadata; a key set to JSON null is removed.
--   auth.logout(p_session_id uuid, p_scope text = 'global') -> integer sessions ended
--       scope 'local': that session; 'global': every session of its user; 'others': all but that one.
--   auth.recover(p_email text, p_redirect_to text = null, p_min_interval interval = '60 seconds') -> void
--       Queues a 'recovery' mail. An unknown address queues nothing; the rate limit counts requests per
--       address whether or not it has an account, so neither answer reveals it.
--   auth.verify_email_token(p_type text, p_token text, p_max_age interval = '1 hour') -> jsonb user
--       p_type 'signup' or 'recovery'; the token is single use; confirms the e-mail address.
--   auth.admin_set_password(p_email text, p_password text) -> jsonb user
--       Sets the password of that address, creating a confirmed account when there is none (for the
--       server-side repair of legacy accounts, after the server has verified the caller).
--   auth.user_json(p_user_id uuid) -> jsonb user, or null
--
-- User JSON is the hosted /user object: id, aud, role, email, phone, app_metadata, user_metadata,
-- identities, created_at, updated_at, is_anonymous, and, only when set, email_confirmed_at, confirmed_at,
-- last_sign_in_at, confirmation_sent_at, recovery_sent_at, banned_until, ... as RFC 3339 UTC texts.
--
-- Errors: RAISE with SQLSTATE 'KA' || HTTP status ('KA400', 'KA403', 'KA404', 'KA422', 'KA429'),
-- MESSAGE = the error code for the response body, DETAIL = its message text, HINT = null or a JSON
-- object of further body keys (weak_password carries {"weak_password":{"reasons":["length"]}}):
--   KA400 validation_failed        missing or malformed e-mail, password over 72 bytes (also at
--                                  sign-in), bad type/scope
--   KA400 invalid_credentials      "Invalid login credentials" (unknown e-mail and wrong password alike)
--   KA400 email_not_confirmed      "Email not confirmed"
--   KA400 user_banned              "User is banned"
--   KA400 refresh_token_not_found  "Invalid Refresh Token: Refresh Token Not Found"
--   KA403 session_not_found        session ended, expired or unknown
--   KA403 otp_expired              "Email link is invalid or has expired"
--   KA404 user_not_found           "User not found"
--   KA422 user_already_exists      "User already registered"
--   KA422 weak_password            "Password should be at least 6 characters."
--   KA422 same_password            "New password should be different from the old password."
--   KA429 over_email_send_rate_limit

create schema if not exists extensions;
create schema if not exists auth;

-- pgcrypto lives in schema extensions, as on a hosted project; move it there if something put it elsewhere.
do $$
declare
  v_schema name;
begin
  select n.nspname into v_schema
    from pg_extension e join pg_namespace n on n.oid = e.extnamespace
   where e.extname = 'pgcrypto';
  if v_schema is null then
    create extension pgcrypto with schema extensions;
  elsif v_schema <> 'extensions' then
    alter extension pgcrypto set schema extensions;
  end if;
end
$$;

-- The auth service's own role: the server switches to it for the functions below and for nothing else.
do $$
begin
  if not exists (select 1 from pg_roles where rolname = 'supabase_auth_admin') then
    create role supabase_auth_admin nologin noinherit;
  end if;
end
$$;
do $$
begin
  if not pg_has_role('authenticator', 'supabase_auth_admin', 'MEMBER') then
    grant supabase_auth_admin to authenticator;
  end if;
end
$$;

revoke all on schema auth from public;
grant usage on schema auth to anon, authenticated, service_role, supabase_auth_admin;
grant usage on schema extensions to anon, authenticated, service_role, supabase_auth_admin;

create table auth.users (
  instance_id uuid,
  id uuid primary key default gen_random_uuid(),
  aud text not null default 'authenticated',
  role text not null default 'authenticated',
  email text,
  encrypted_password text,
  email_confirmed_at timestamptz,
  invited_at timestamptz,
  confirmation_token text,
  confirmation_sent_at timestamptz,
  recovery_token text,
  recovery_sent_at timestamptz,
  email_change text,
  email_change_sent_at timestamptz,
  last_sign_in_at timestamptz,
  raw_app_meta_data jsonb not null default '{}',
  raw_user_meta_data jsonb not null default '{}',
  is_super_admin boolean,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  phone text unique,
  phone_confirmed_at timestamptz,
  confirmed_at timestamptz generated always as (least(email_confirmed_at, phone_confirmed_at)) stored,
  banned_until timestamptz,
  deleted_at timestamptz,
  is_sso_user boolean not null default false,
  is_anonymous boolean not null default false,
  -- Addresses are kept trimmed and lower-cased, so one mailbox is one account.
  constraint users_email_normalised check (email = lower(btrim(email)))
);
create unique index users_email_partial_key on auth.users (email) where is_sso_user = false;
create index users_confirmation_token_idx on auth.users (confirmation_token) where confirmation_token is not null;
create index users_recovery_token_idx on auth.users (recovery_token) where recovery_token is not null;

create table auth.identities (
  provider_id text not null,
  user_id uuid not null references auth.users (id) on delete cascade,
  identity_data jsonb not null,
  provider text not null,
  last_sign_in_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  email text generated always as (lower(identity_data ->> 'email')) stored,
  id uuid primary key default gen_random_uuid(),
  constraint identities_provider_id_provider_unique unique (provider_id, provider)
);
create index identities_user_id_idx on auth.identities (user_id);

create table auth.sessions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  factor_id uuid,
  aal text not null default 'aal1' check (aal in ('aal1', 'aal2', 'aal3')),
  not_after timestamptz,
  refreshed_at timestamptz,
  user_agent text,
  ip inet
);
create index sessions_user_id_idx on auth.sessions (user_id);

create table auth.refresh_tokens (
  id bigserial primary key,
  -- SHA-256 (hex) of the token handed out; the token itself is never stored.
  token_hash text not null unique,
  user_id uuid not null references auth.users (id) on delete cascade,
  session_id uuid not null references auth.sessions (id) on delete cascade,
  revoked boolean not null default false,
  parent text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index refresh_tokens_session_id_idx on auth.refresh_tokens (session_id);

create table auth.mail_outbox (
  id bigserial primary key,
  kind text not null check (kind in ('recovery', 'confirmation')),
  email text not null,
  redirect_to text,
  token text not null,
  created_at timestamptz not null default now()
);
create index mail_outbox_email_idx on auth.mail_outbox (email);

-- When a recovery mail was last asked for, per address, known or not: the rate limit must answer
-- alike for both.
create table auth.recovery_requests (
  email text primary key,
  requested_at timestamptz not null
);

revoke all on all tables in schema auth from public, anon, authenticated, service_role;
revoke all on all sequences in schema auth from public, anon, authenticated, service_role;
grant select on auth.mail_outbox to supabase_auth_admin;

-- Claims of the current request, as Supabase's helpers read them: the whole claim set first, then the
-- legacy one-setting-per-claim form.
create function auth.jwt() returns jsonb
language sql stable
as $$
  select coalesce(
    nullif(current_setting('request.jwt.claims', true), ''),
    nullif(current_setting('request.jwt.claim', true), '')
  )::jsonb
$$;

create function auth.uid() returns uuid
language sql stable
as $$
  select coalesce(
    nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub',
    nullif(current_setting('request.jwt.claim.sub', true), '')
  )::uuid
$$;

create function auth.role() returns text
language sql stable
as $$
  select coalesce(
    nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'role',
    nullif(current_setting('request.jwt.claim.role', true), '')
  )::text
$$;

create function auth.email() returns text
language sql stable
as $$
  select coalesce(
    nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'email',
    nullif(current_setting('request.jwt.claim.email', true), '')
  )::text
$$;

-- ---------------------------------------------------------------------------------------------------
-- Internal helpers (no grants: only the definer functions below call them)

create function auth.raise_api_error(p_status integer, p_code text, p_message text, p_extra jsonb default null)
returns void
language plpgsql
set search_path = ''
as $$
begin
  if p_extra is null then
    raise exception using errcode = 'KA' || p_status::text, message = p_code, detail = p_message;
  end if;
  raise exception using errcode = 'KA' || p_status::text, message = p_code, detail = p_message,
                        hint = p_extra::text;
end
$$;

create function auth.rfc3339(p_at timestamptz) returns text
language sql stable
set search_path = ''
as $$
  select to_char(p_at at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"')
$$;

create function auth.token_hash(p_token text) returns text
language sql immutable strict
set search_path = ''
as $$
  select encode(pg_catalog.sha256(convert_to(p_token, 'UTF8')), 'hex')
$$;

-- 256 random bits, URL-safe.
create function auth.new_token() returns text
language sql volatile
set search_path = ''
as $$
  select rtrim(translate(encode(extensions.gen_random_bytes(32), 'base64'), '+/', '-_'), '=')
$$;

create function auth.normalize_email(p_email text) returns text
language plpgsql immutable
set search_path = ''
as $$
declare
  v_email text := lower(btrim(coalesce(p_email, '')));
begin
  if v_email = '' then
    perform auth.raise_api_error(400, 'validation_failed', 'An email address is required');
  end if;
  if v_email !~ '^[^@[:space:]]+@[^@[:space:]]+$' or length(v_email) > 255 then
    perform auth.raise_api_error(400, 'validation_failed', 'Unable to validate email address: invalid format');
  end if;
  return v_email;
end
$$;

create function auth.check_new_password(p_password text) returns void
language plpgsql immutable
set search_path = ''
as $$
begin
  if p_password is null or p_password = '' then
    perform auth.raise_api_error(400, 'validation_failed', 'A password is required');
  end if;
  if length(p_password) < 6 then
    perform auth.raise_api_error(422, 'weak_password', 'Password should be at least 6 characters.',
                                 '{"weak_password":{"reasons":["length"]}}');
  end if;
  -- bcrypt reads only the first 72 bytes; a longer password would be silently cut.
  if octet_length(p_password) > 72 then
    perform auth.raise_api_error(400, 'validation_failed', 'Password cannot be longer than 72 characters');
  end if;
end
$$;

create function auth.hash_password(p_password text) returns text
language sql volatile
set search_path = ''
as $$
  select extensions.crypt(p_password, extensions.gen_salt('bf', 10))
$$;

create function auth.queue_mail(p_kind text, p_email text, p_redirect_to text) returns text
language plpgsql volatile
set search_path = ''
as $$
declare
  v_token text := auth.new_token();
begin
  insert into auth.mail_outbox (kind, email, redirect_to, token) values (p_kind, p_email, p_redirect_to, v_token);
  return v_token;
end
$$;

-- Revokes default EXECUTE so that only the definer functions (running as owner) reach the helpers.
revoke all on function auth.raise_api_error(integer, text, text, jsonb), auth.rfc3339(timestamptz),
  auth.token_hash(text), auth.new_token(), auth.normalize_email(text), auth.check_new_password(text),
  auth.hash_password(text), auth.queue_mail(text, text, text)
  from public;

-- ---------------------------------------------------------------------------------------------------
-- The server's API

create function auth.user_json(p_user_id uuid) returns jsonb
language sql stable security definer
set search_path = ''
as $$
  select jsonb_build_object(
           'id', u.id,
           'aud', u.aud,
           'role', u.role,
           'email', coalesce(u.email, ''),
           'phone', coalesce(u.phone, ''),
           'app_metadata', u.raw_app_meta_data,
           'user_metadata', u.raw_user_meta_data,
           'identities', coalesce((
             select jsonb_agg(jsonb_build_object(
                      'identity_id', i.id,
                      'id', i.provider_id,
                      'user_id', i.user_id,
                      'identity_data', i.identity_data,
                      'provider', i.provider,
                      'last_sign_in_at', auth.rfc3339(i.last_sign_in_at),
                      'created_at', auth.rfc3339(i.created_at),
                      'updated_at', auth.rfc3339(i.updated_at),
                      'email', i.email) order by i.created_at)
               from auth.identities i
              where i.user_id = u.id), '[]'::jsonb),
           'created_at', auth.rfc3339(u.created_at),
           'updated_at', auth.rfc3339(u.updated_at),
           'is_anonymous', u.is_anonymous)
         || jsonb_strip_nulls(jsonb_build_object(
           'email_confirmed_at', auth.rfc3339(u.email_confirmed_at),
           'confirmed_at', auth.rfc3339(u.confirmed_at),
           'last_sign_in_at', auth.rfc3339(u.last_sign_in_at),
           'confirmation_sent_at', auth.rfc3339(u.confirmation_sent_at),
           'recovery_sent_at', auth.rfc3339(u.recovery_sent_at),
           'phone_confirmed_at', auth.rfc3339(u.phone_confirmed_at),
           'new_email', u.email_change,
           'email_change_sent_at', auth.rfc3339(u.email_change_sent_at),
           'invited_at', auth.rfc3339(u.invited_at),
           'banned_until', auth.rfc3339(u.banned_until),
           'deleted_at', auth.rfc3339(u.deleted_at)))
    from auth.users u
   where u.id = p_user_id
$$;

create function auth.sign_up(p_email text, p_password text, p_autoconfirm boolean default true,
                             p_data jsonb default '{}', p_redirect_to text default null)
returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_email text := auth.normalize_email(p_email);
  v_existing auth.users;
  v_id uuid;
  v_token text;
begin
  perform auth.check_new_password(p_password);

  select * into v_existing from auth.users where email = v_email and not is_sso_user for update;
  if found then
    if p_autoconfirm then
      perform auth.raise_api_error(422, 'user_already_exists', 'User already registered');
    end if;
    -- With confirmations on, the answer must not tell whether the address is taken: the owner of an
    -- unconfirmed account gets a new link, everyone gets a user that does not exist.
    if v_existing.email_confirmed_at is null then
      v_token := auth.queue_mail('confirmation', v_email, p_redirect_to);
      update auth.users
         set confirmation_token = auth.token_hash(v_token), confirmation_sent_at = now(), updated_at = now()
       where id = v_existing.id;
    end if;
    return jsonb_build_object(
      'id', gen_random_uuid(), 'aud', 'authenticated', 'role', 'authenticated', 'email', v_email, 'phone', '',
      'confirmation_sent_at', auth.rfc3339(now()),
      'app_metadata', jsonb_build_object('provider', 'email', 'providers', jsonb_build_array('email')),
      'user_metadata', coalesce(p_data, '{}'::jsonb), 'identities', '[]'::jsonb,
      'created_at', auth.rfc3339(now()), 'updated_at', auth.rfc3339(now()), 'is_anonymous', false);
  end if;

  begin
    insert into auth.users (email, encrypted_password, email_confirmed_at, raw_app_meta_data, raw_user_meta_data)
    values (v_email, auth.hash_password(p_password), case when p_autoconfirm then now() end,
            jsonb_build_object('provider', 'email', 'providers', jsonb_build_array('email')),
            coalesce(p_data, '{}'::jsonb))
    returning id into v_id;
  exception when unique_violation then
    -- A concurrent sign-up of the same address won.
    perform auth.raise_api_error(422, 'user_already_exists', 'User already registered');
  end;

  insert into auth.identities (provider_id, user_id, identity_data, provider, last_sign_in_at)
  values (v_id::text, v_id,
          jsonb_build_object('sub', v_id::text, 'email', v_email, 'email_verified', p_autoconfirm,
                             'phone_verified', false),
          'email', now());

  if not p_autoconfirm then
    v_token := auth.queue_mail('confirmation', v_email, p_redirect_to);
    update auth.users
       set confirmation_token = auth.token_hash(v_token), confirmation_sent_at = now()
     where id = v_id;
  end if;

  return auth.user_json(v_id);
end
$$;

create function auth.sign_in_password(p_email text, p_password text) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_email text := lower(btrim(coalesce(p_email, '')));
  v_user auth.users;
begin
  -- bcrypt reads only the first 72 bytes: a longer password would match on its start alone.
  if octet_length(p_password) > 72 then
    perform auth.raise_api_error(400, 'validation_failed', 'Password cannot be longer than 72 characters');
  end if;
  select * into v_user from auth.users where email = v_email and not is_sso_user and deleted_at is null;
  if not found or v_user.encrypted_password is null then
    -- Spend the same bcrypt time as a real check, so timing does not reveal which addresses exist.
    perform extensions.crypt(coalesce(p_password, ''), '$2a$10$kestrelstandinauthsalu');
    perform auth.raise_api_error(400, 'invalid_credentials', 'Invalid login credentials');
  end if;
  if v_user.encrypted_password <> extensions.crypt(coalesce(p_password, ''), v_user.encrypted_password) then
    perform auth.raise_api_error(400, 'invalid_credentials', 'Invalid login credentials');
  end if;
  if v_user.banned_until is not null and v_user.banned_until > now() then
    perform auth.raise_api_error(400, 'user_banned', 'User is banned');
  end if;
  if v_user.email_confirmed_at is null then
    perform auth.raise_api_error(400, 'email_not_confirmed', 'Email not confirmed');
  end if;

  update auth.users set last_sign_in_at = now() where id = v_user.id;
  update auth.identities set last_sign_in_at = now() where user_id = v_user.id and provider = 'email';
  return auth.user_json(v_user.id);
end
$$;

create function auth.create_session(p_user_id uuid, p_user_agent text default null, p_ip inet default null,
                                    p_lifetime interval default null)
returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_user auth.users;
  v_session uuid;
  v_token text := auth.new_token();
begin
  select * into v_user from auth.users where id = p_user_id and deleted_at is null;
  if not found then
    perform auth.raise_api_error(404, 'user_not_found', 'User not found');
  end if;
  if v_user.banned_until is not null and v_user.banned_until > now() then
    perform auth.raise_api_error(400, 'user_banned', 'User is banned');
  end if;

  insert into auth.sessions (user_id, user_agent, ip, not_after)
  values (p_user_id, p_user_agent, p_ip, now() + p_lifetime)
  returning id into v_session;
  insert into auth.refresh_tokens (token_hash, user_id, session_id)
  values (auth.token_hash(v_token), p_user_id, v_session);

  return jsonb_build_object('session_id', v_session, 'refresh_token', v_token, 'user', auth.user_json(p_user_id));
end
$$;

create function auth.refresh_session(p_refresh_token text, p_reuse_interval interval default '10 seconds')
returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_old auth.refresh_tokens;
  v_session auth.sessions;
  v_user auth.users;
  v_token text := auth.new_token();
begin
  -- FOR UPDATE: of two refreshes with one token, the second sees it spent.
  select * into v_old from auth.refresh_tokens
   where token_hash = auth.token_hash(coalesce(p_refresh_token, ''))
   for update;
  if not found then
    perform auth.raise_api_error(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
  end if;

  -- A spent token back within the reuse interval is a second window or a retry: it gets a token of
  -- its own in the same session, and its spending time stays the first one.
  if v_old.revoked and v_old.updated_at <= now() - coalesce(p_reuse_interval, interval '0') then
    -- A spent token came back: someone holds a copy. End the session so neither copy works any more.
    delete from auth.sessions where id = v_old.session_id;
    return jsonb_build_object('error_code', 'refresh_token_already_used', 'status', 400,
                              'message', 'Invalid Refresh Token: Already Used');
  end if;

  select * into v_session from auth.sessions where id = v_old.session_id for update;
  if v_session.not_after is not null and v_session.not_after <= now() then
    perform auth.raise_api_error(403, 'session_not_found', 'Session has expired');
  end if;
  select * into v_user from auth.users where id = v_old.user_id;
  if v_user.deleted_at is not null then
    perform auth.raise_api_error(404, 'user_not_found', 'User not found');
  end if;
  if v_user.banned_until is not null and v_user.banned_until > now() then
    perform auth.raise_api_error(400, 'user_banned', 'User is banned');
  end if;

  if not v_old.revoked then
    update auth.refresh_tokens set revoked = true, updated_at = now() where id = v_old.id;
  end if;
  insert into auth.refresh_tokens (token_hash, user_id, session_id, parent)
  values (auth.token_hash(v_token), v_old.user_id, v_old.session_id, v_old.token_hash);
  update auth.sessions set refreshed_at = now(), updated_at = now() where id = v_old.session_id;

  return jsonb_build_object('session_id', v_old.session_id, 'refresh_token', v_token,
                            'user', auth.user_json(v_old.user_id));
end
$$;

create function auth.get_session_user(p_session_id uuid) returns jsonb
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_session auth.sessions;
begin
  select * into v_session from auth.sessions where id = p_session_id;
  if not found or (v_session.not_after is not null and v_session.not_after <= now()) then
    perform auth.raise_api_error(403, 'session_not_found', 'Session from session_id claim in JWT does not exist');
  end if;
  return auth.user_json(v_session.user_id);
end
$$;

create function auth.update_user(p_user_id uuid, p_password text default null, p_data jsonb default null,
                                 p_keep_session_id uuid default null)
returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_user auth.users;
begin
  select * into v_user from auth.users where id = p_user_id and deleted_at is null for update;
  if not found then
    perform auth.raise_api_error(404, 'user_not_found', 'User not found');
  end if;

  if p_password is not null then
    perform auth.check_new_password(p_password);
    if v_user.encrypted_password is not null
       and v_user.encrypted_password = extensions.crypt(p_password, v_user.encrypted_password) then
      perform auth.raise_api_error(422, 'same_password', 'New password should be different from the old password.');
    end if;
    update auth.users
       set encrypted_password = auth.hash_password(p_password), recovery_token = null, updated_at = now()
     where id = p_user_id;
    -- Whoever knew the old password is signed out everywhere else.
    delete from auth.sessions
     where user_id = p_user_id and (p_keep_session_id is null or id <> p_keep_session_id);
  end if;

  if p_data is not null then
    if jsonb_typeof(p_data) <> 'object' then
      perform auth.raise_api_error(400, 'validation_failed', 'User data must be a JSON object');
    end if;
    update auth.users
       set raw_user_meta_data = (raw_user_meta_data || p_data)
                                - coalesce((select array_agg(key) from jsonb_each(p_data) where value = 'null'::jsonb),
                                           '{}'::text[]),
           updated_at = now()
     where id = p_user_id;
  end if;

  return auth.user_json(p_user_id);
end
$$;

create function auth.logout(p_session_id uuid, p_scope text default 'global') returns integer
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_user uuid;
  v_count integer;
begin
  if p_scope is null or p_scope not in ('global', 'local', 'others') then
    perform auth.raise_api_error(400, 'validation_failed', 'Unsupported logout scope');
  end if;
  select user_id into v_user from auth.sessions where id = p_session_id;
  if not found then
    return 0;
  end if;
  delete from auth.sessions
   where user_id = v_user
     and case p_scope when 'local' then id = p_session_id
                      when 'others' then id <> p_session_id
                      else true end;
  get diagnostics v_count = row_count;
  return v_count;
end
$$;

create function auth.recover(p_email text, p_redirect_to text default null,
                             p_min_interval interval default '60 seconds')
returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_email text := auth.normalize_email(p_email);
  v_user auth.users;
  v_token text;
  v_last timestamptz;
begin
  -- Only requests within the interval matter; older ones go, so unknown addresses cannot pile up.
  delete from auth.recovery_requests where requested_at <= now() - p_min_interval;
  select requested_at into v_last from auth.recovery_requests where email = v_email for update;
  if v_last is not null and v_last > now() - p_min_interval then
    perform auth.raise_api_error(429, 'over_email_send_rate_limit',
      format('For security purposes, you can only request this after %s seconds.',
             ceil(extract(epoch from v_last + p_min_interval - now()))));
  end if;
  insert into auth.recovery_requests (email, requested_at) values (v_email, now())
  on conflict (email) do update set requested_at = excluded.requested_at;
  select * into v_user from auth.users where email = v_email and not is_sso_user and deleted_at is null for update;
  if not found then
    return;
  end if;
  v_token := auth.queue_mail('recovery', v_email, p_redirect_to);
  update auth.users
     set recovery_token = auth.token_hash(v_token), recovery_sent_at = now(), updated_at = now()
   where id = v_user.id;
end
$$;

create function auth.verify_email_token(p_type text, p_token text, p_max_age interval default '1 hour')
returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_hash text := auth.token_hash(coalesce(p_token, ''));
  v_user auth.users;
begin
  if p_type = 'recovery' then
    select * into v_user from auth.users
     where recovery_token = v_hash and recovery_sent_at > now() - p_max_age and deleted_at is null
       for update;
  elsif p_type = 'signup' then
    select * into v_user from auth.users
     where confirmation_token = v_hash and confirmation_sent_at > now() - p_max_age and deleted_at is null
       for update;
  else
    perform auth.raise_api_error(400, 'validation_failed', 'Unsupported verification type');
  end if;
  if not found or coalesce(p_token, '') = '' then
    perform auth.raise_api_error(403, 'otp_expired', 'Email link is invalid or has expired');
  end if;

  -- Following a mailed link proves the mailbox, whichever link it was.
  update auth.users
     set recovery_token = case when p_type = 'recovery' then null else recovery_token end,
         confirmation_token = case when p_type = 'signup' then null else confirmation_token end,
         email_confirmed_at = coalesce(email_confirmed_at, now()),
         updated_at = now()
   where id = v_user.id;
  update auth.identities
     set identity_data = identity_data || '{"email_verified": true}'::jsonb, updated_at = now()
   where user_id = v_user.id and provider = 'email';
  return auth.user_json(v_user.id);
end
$$;

create function auth.admin_set_password(p_email text, p_password text) returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_email text := auth.normalize_email(p_email);
  v_user auth.users;
begin
  perform auth.check_new_password(p_password);
  select * into v_user from auth.users where email = v_email and not is_sso_user for update;
  if not found then
    return auth.sign_up(v_email, p_password, true, '{}'::jsonb, null);
  end if;
  if v_user.encrypted_password is null
     or v_user.encrypted_password <> extensions.crypt(p_password, v_user.encrypted_password) then
    update auth.users set encrypted_password = auth.hash_password(p_password), updated_at = now()
     where id = v_user.id;
    delete from auth.sessions where user_id = v_user.id;
  end if;
  -- The caller has proved the address before asking.
  update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()) where id = v_user.id;
  return auth.user_json(v_user.id);
end
$$;

revoke all on function
  auth.user_json(uuid),
  auth.sign_up(text, text, boolean, jsonb, text),
  auth.sign_in_password(text, text),
  auth.create_session(uuid, text, inet, interval),
  auth.refresh_session(text, interval),
  auth.get_session_user(uuid),
  auth.update_user(uuid, text, jsonb, uuid),
  auth.logout(uuid, text),
  auth.recover(text, text, interval),
  auth.verify_email_token(text, text, interval),
  auth.admin_set_password(text, text)
  from public;
grant execute on function
  auth.user_json(uuid),
  auth.sign_up(text, text, boolean, jsonb, text),
  auth.sign_in_password(text, text),
  auth.create_session(uuid, text, inet, interval),
  auth.refresh_session(text, interval),
  auth.get_session_user(uuid),
  auth.update_user(uuid, text, jsonb, uuid),
  auth.logout(uuid, text),
  auth.recover(text, text, interval),
  auth.verify_email_token(text, text, interval),
  auth.admin_set_password(text, text)
  to supabase_auth_admin;
