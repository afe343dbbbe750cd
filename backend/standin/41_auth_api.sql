-- What kestrel_backend's /auth/v1 needs beyond 10_auth.sql. Same conventions: SECURITY DEFINER,
-- executable only by supabase_auth_admin, errors raised with auth.raise_api_error.
--
--   auth.session_started_at(p_session_id uuid) -> bigint   seconds since the epoch, or null when gone
--       The sign-in time that access tokens carry in their `amr` claim, also after refreshes.
--   auth.change_email(p_user_id uuid, p_email text, p_autoconfirm boolean = true) -> jsonb user
--       With autoconfirm the address changes at once (email_exists when it is taken); without it the
--       new address waits in email_change and a confirmation mail to it is queued.

create function auth.session_started_at(p_session_id uuid) returns bigint
language sql stable security definer
set search_path = ''
as $$
  select extract(epoch from created_at)::bigint from auth.sessions where id = p_session_id
$$;

create function auth.change_email(p_user_id uuid, p_email text, p_autoconfirm boolean default true)
returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_email text := auth.normalize_email(p_email);
  v_user auth.users;
begin
  select * into v_user from auth.users where id = p_user_id and deleted_at is null for update;
  if not found then
    perform auth.raise_api_error(404, 'user_not_found', 'User not found');
  end if;
  if v_user.email = v_email then
    return auth.user_json(p_user_id);
  end if;
  if exists (select 1 from auth.users where email = v_email and not is_sso_user and id <> p_user_id) then
    perform auth.raise_api_error(422, 'email_exists', 'A user with this email address has already been registered');
  end if;

  if p_autoconfirm then
    update auth.users
       set email = v_email, email_change = null, email_change_sent_at = null, updated_at = now()
     where id = p_user_id;
    update auth.identities
       set identity_data = identity_data || jsonb_build_object('email', v_email), updated_at = now()
     where user_id = p_user_id and provider = 'email';
  else
    perform auth.queue_mail('confirmation', v_email, null);
    update auth.users
       set email_change = v_email, email_change_sent_at = now(), updated_at = now()
     where id = p_user_id;
  end if;
  return auth.user_json(p_user_id);
end
$$;

revoke all on function auth.session_started_at(uuid), auth.change_email(uuid, text, boolean) from public;
grant execute on function auth.session_started_at(uuid), auth.change_email(uuid, text, boolean) to supabase_auth_admin;
