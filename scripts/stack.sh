#!/usr/bin/env bash
# The local stack on 127.0.0.1: a private PostgreSQL 15 cluster, kestrel_backend in front of it,
# and the identity emulator. Everything lives in one run folder ($KESTREL_RUN_DIR, default .run).
# Ports: KESTREL_PG_PORT, KESTREL_BACKEND_PORT, KESTREL_AUTH_PORT, KESTREL_HUB_PORT and
# KESTREL_LOGGING_PORT when given (the next free one up when taken); otherwise the port the run
# folder used last, when free; otherwise any free port. stack.env tells where each service is.
# The backend takes KESTREL_ACCESS_TOKEN_LIFETIME and KESTREL_CLOCK_SKEW (seconds a token is still
# accepted past its expiry), KESTREL_AUTH_AUTOCONFIRM and KESTREL_REFRESH_TOKEN_REUSE_INTERVAL
# (seconds a spent refresh token still gets a session); KESTREL_BACKEND_ARGS adds options of its
# own (timeouts, limits, pool sizes: kestrel_backend --help).
#
#   scripts/stack.sh start     start what is not running yet (first start creates the cluster)
#   scripts/stack.sh stop      stop what this run folder started; data stays
#   scripts/stack.sh status    each service, its port and whether it answers; 0 only when all do
#   scripts/stack.sh destroy   stop, then delete the run folder and its cluster
#   scripts/stack.sh mail      what the stack would have e-mailed, newest first, with the links
#   scripts/stack.sh mail --open N   follows message N's verification link (prints a reset link)
#   scripts/stack.sh demo      creates (once) the demo owner demo@example.com with a filled-in company
set -euo pipefail
export LC_ALL=C
umask 022

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
run=$(realpath -m "${KESTREL_RUN_DIR:-$repo/.run}")
backend_bin=$(realpath -m "${KESTREL_BACKEND_BIN:-$repo/build/bin/kestrel_backend}")
firebase_bin="$repo/tools/identity-emulator/node_modules/.bin/firebase"
pg_bin_dir=${KESTREL_PG_BIN_DIR:-/usr/lib/postgresql/15/bin}

project_id=demo-kestrel
identity_api_key=demo-api-key
pg_user=kestrel-pg            # postgres refuses to run as root; used only when we are root

secrets="$run/secrets"
pids="$run/pids"
logs="$run/log"

# Chosen anew on every start (or read back from what runs).
pg_port="" backend_port="" identity_port="" hub_port="" logging_port=""

# Progress goes to stderr: several helpers print their result on stdout.
say() { printf 'stack: %s\n' "$*" >&2; }
die() { printf 'stack: %s\n' "$*" >&2; exit 1; }
is_root() { [ "$(id -u)" -eq 0 ]; }

need_tool() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool not found; run scripts/setup.sh"
  done
}

pg_tool() {
  if [ -x "$pg_bin_dir/$1" ]; then
    printf '%s\n' "$pg_bin_dir/$1"
  elif command -v "$1" >/dev/null 2>&1; then
    command -v "$1"
  else
    die "$1 (PostgreSQL 15) not found; run scripts/setup.sh"
  fi
}

# Services keep only stdin, stdout and stderr: an inherited lock would outlive us, and an
# inherited pipe would keep whoever started us waiting for its end.
close_extra_fds() {
  local f fd
  for f in /proc/$BASHPID/fd/*; do
    fd=${f##*/}
    if [ "$fd" -gt 2 ]; then eval "exec $fd>&-" 2>/dev/null || true; fi
  done
}

as_pg() {
  (
    close_extra_fds
    cd /
    if is_root; then exec runuser -u "$pg_user" -- "$@"; else exec "$@"; fi
  )
}

log_tail() {
  [ -f "$1" ] || return 0
  printf -- '--- last lines of %s ---\n' "$1" >&2
  tail -n 25 "$1" >&2 || true
  printf -- '---\n' >&2
}

# --- processes -------------------------------------------------------------------------------

proc_alive() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# Any live (not zombie) process left in the process group.
group_alive() {
  ps -e -o pgid=,stat= | awk -v g="$1" '$1 == g && $2 !~ /^Z/ {found = 1} END {exit !found}'
}

cmdline_of() { tr '\0' ' ' < "/proc/$1/cmdline" 2>/dev/null || true; }

# What a service's command line holds, so that a recycled pid is never taken for ours.
marker_of() {
  case $1 in
    backend) printf '%s' "--storage-dir $run/storage" ;;
    identity) printf '%s' "--config $run/firebase.json" ;;
  esac
}

# Prints the recorded pid when that process is ours and alive; clears a stale pid file.
recorded_pid() {
  local svc=$1 file="$pids/$1.pid" pid cmd
  [ -f "$file" ] || return 1
  pid=$(cat "$file" 2>/dev/null || true)
  if ! [[ $pid =~ ^[0-9]+$ ]]; then
    say "$svc: clearing an unreadable pid file"
    rm -f "$file" "$pids/$svc.port"
    return 1
  fi
  if ! proc_alive "$pid"; then
    say "$svc: clearing a stale pid file (process $pid is gone)"
    rm -f "$file" "$pids/$svc.port"
    return 1
  fi
  cmd=$(cmdline_of "$pid")
  if [[ $cmd != *"$(marker_of "$svc")"* ]]; then
    say "$svc: clearing a stale pid file (process $pid is now something else: ${cmd:0:80})"
    rm -f "$file" "$pids/$svc.port"
    return 1
  fi
  printf '%s\n' "$pid"
}

stop_group() {
  local svc=$1 pid=$2 i
  kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < 100; i++)); do
    group_alive "$pid" || break
    sleep 0.1
  done
  if group_alive "$pid"; then
    say "$svc: did not stop within 10 s; killing it"
    kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    for ((i = 0; i < 50; i++)); do
      group_alive "$pid" || break
      sleep 0.1
    done
  fi
}

stop_service() {
  local svc=$1 pid
  if pid=$(recorded_pid "$svc"); then
    stop_group "$svc" "$pid"
    say "$svc: stopped"
  fi
  rm -f "$pids/$svc.pid" "$pids/$svc.port"
}

# --- ports -----------------------------------------------------------------------------------

taken_ports=()

# Busy also when an outgoing connection holds it as its local port: a listener cannot bind over
# such a connection.
port_busy() {
  local p=$1 t
  for t in "${taken_ports[@]}"; do [ "$t" = "$p" ] && return 0; done
  if command -v ss >/dev/null 2>&1 && [ -n "$(ss -Htan exclude time-wait "sport = :$p" 2>/dev/null)" ]; then
    return 0
  fi
  (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null
}

# A port can still be taken between the check and the bind; such a start is tried again on
# other ports (the ones tried stay in taken_ports).
start_attempts=3

# Whether the log written since byte $2 tells of a port that was taken.
port_clash_since() {
  tail -c +"$(($2 + 1))" "$1" 2>/dev/null | grep -qiE 'already in use|port taken|EADDRINUSE|is not open on'
}

log_size() { stat -c %s "$1" 2>/dev/null || echo 0; }

# Ports chosen freely come from below the kernel's usual range for outgoing connections
# (32768 up), so only other listeners compete for them.
free_port_low=20000
free_port_high=32767

remembered_port() { cat "$run/ports/$1" 2>/dev/null || true; }

remember_port() {
  mkdir -p "$run/ports"
  printf '%s\n' "$2" > "$run/ports/$1"
}

# Sets the variable named $1 (<service>_port) to a free port, kept in taken_ports so that one
# start never hands it out twice (so never call it in a subshell): the port asked for ($3) or the
# next free one up; else the one this run folder used last, so a restarted service keeps its
# address; else a random free one.
pick_port() {
  local var=$1 name=$2 asked=$3 key=${1%_port} p i
  if [ -n "$asked" ]; then
    [[ $asked =~ ^[0-9]+$ ]] && [ "$asked" -ge 1 ] && [ "$asked" -le 65535 ] || die "$name: not a port: $asked"
    for ((p = asked; p <= 65535 && p < asked + 200; p++)); do
      port_busy "$p" || break
    done
    { [ "$p" -le 65535 ] && [ "$p" -lt $((asked + 200)) ]; } || die "$name: no free port from $asked up"
    [ "$p" != "$asked" ] && say "$name: port $asked is in use; using $p"
  else
    p=$(remembered_port "$key")
    for ((i = 0; i < 200; i++)); do
      [[ $p =~ ^[0-9]+$ ]] && ! port_busy "$p" && break
      p=$((free_port_low + (RANDOM * 32768 + RANDOM) % (free_port_high - free_port_low + 1)))
    done
    [ "$i" -lt 200 ] || die "$name: no free port found"
  fi
  taken_ports+=("$p")
  remember_port "$key" "$p"
  printf -v "$var" '%s' "$p"
}

# --- locking ---------------------------------------------------------------------------------

lock_run_folder() {
  mkdir -p "$pids"
  exec 8>"$pids/.lock"
  if ! flock -n 8; then
    say "waiting for another start or stop in $run"
    flock -w 300 8 || die "another start or stop in $run holds the lock"
  fi
}

# Starts in different run folders choose ports one service at a time, each holding the lock from
# the check until the service answers on its ports; the slow rest of a start runs unlocked.
ports_lock_open=0
lock_ports() {
  local lock=/tmp/kestrel-stack-ports.lock
  if [ "$ports_lock_open" = 0 ]; then
    touch "$lock" 2>/dev/null && [ -w "$lock" ] || return 0
    chmod 666 "$lock" 2>/dev/null || true
    exec 9>>"$lock"
    ports_lock_open=1
  fi
  if ! flock -n 9; then
    say "waiting for another stack to bind its ports"
    flock -w 300 9 || die "another stack start holds $lock"
  fi
}

unlock_ports() {
  [ "$ports_lock_open" = 0 ] || flock -u 9
}

# --- PostgreSQL layout -----------------------------------------------------------------------

# The cluster, its socket and its log live in the run folder, unless the postgres user cannot
# reach it (a clone under /root) or the socket path would be too long: then under /var/tmp, one
# folder per run folder, with symlinks left in the run folder.
pg_layout() {
  local hash
  hash=$(printf '%s' "$run" | sha256sum | cut -c1-16)
  pg_base_outside="/var/tmp/kestrel-pg-$hash"
  if [ -L "$run/pg" ]; then
    pg_base=$pg_base_outside
  elif [ -d "$run/pg" ]; then
    pg_base=""
  elif [ "${#run}" -gt 70 ]; then
    pg_base=$pg_base_outside
  elif is_root && id "$pg_user" >/dev/null 2>&1 && ! runuser -u "$pg_user" -- test -x "$run"; then
    pg_base=$pg_base_outside
  else
    pg_base=""
  fi
  if [ -n "$pg_base" ]; then
    pg_data="$pg_base/data"
    pg_sock="$pg_base/sock"
    pg_log="$pg_base/postgres.log"
  else
    pg_data="$run/pg"
    pg_sock="$run/sock"
    pg_log="$logs/postgres.log"
  fi
}

ensure_pg_user() {
  is_root || return 0
  id "$pg_user" >/dev/null 2>&1 && return 0
  say "creating system user $pg_user to run PostgreSQL"
  useradd --system --user-group --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin "$pg_user" || die "could not create the system user $pg_user"
}

give_to_pg() {
  is_root && chown "$pg_user:$pg_user" "$@" || true
}

# Prints the postmaster's pid when our cluster runs.
pg_pid() {
  local pid cmd
  [ -f "$pg_data/postmaster.pid" ] || return 1
  pid=$(head -n 1 "$pg_data/postmaster.pid" 2>/dev/null || true)
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  proc_alive "$pid" || return 1
  cmd=$(cmdline_of "$pid")
  [[ $cmd == *postgres* && $cmd == *"$pg_data"* ]] || return 1
  printf '%s\n' "$pid"
}

pg_port_running() { sed -n 4p "$pg_data/postmaster.pid" 2>/dev/null; }

random_secret() { openssl rand -hex 32; }

write_secret() {
  (umask 077 && printf '%s' "$2" > "$secrets/$1.tmp" && mv -f "$secrets/$1.tmp" "$secrets/$1")
}

init_cluster() {
  local work="$pg_data.init"
  if [ -e "$work" ]; then
    say "postgres: found a half-created cluster from an interrupted start; creating it again"
    rm -rf "$work"
  fi
  if [ -n "$pg_base" ]; then
    mkdir -p "$pg_base"
    chmod 755 "$pg_base"
    ln -sfn "$pg_data" "$run/pg"
  fi
  say "postgres: creating the cluster in $pg_data"
  write_secret pg_superuser_password "$(random_secret)"
  mkdir -m 700 "$work"
  # initdb reads the password from a file the postgres user can read; it goes with the work folder.
  (umask 077 && cat "$secrets/pg_superuser_password" > "$work/pw")
  give_to_pg "$work" "$work/pw"
  if ! as_pg "$(pg_tool initdb)" -D "$work/data" -U postgres --auth=scram-sha-256 \
      --pwfile="$work/pw" -E UTF8 --locale=C >"$logs/initdb.log" 2>&1; then
    log_tail "$logs/initdb.log"
    rm -rf "$work"
    die "postgres: initdb failed"
  fi
  mv "$work/data" "$pg_data"
  rm -rf "$work"
}

su_psql() {
  PGPASSFILE="$secrets/pgpass_superuser" PGCONNECT_TIMEOUT=10 \
    PGOPTIONS='-c client_min_messages=warning' \
    "$(pg_tool psql)" -X -q -h "$pg_sock" -p "$pg_port" -U postgres "$@"
}

sql_literal() { printf "'%s'" "${1//\'/\'\'}"; }

start_postgres() {
  local pid
  if pid=$(pg_pid); then
    pg_port=$(pg_port_running)
    taken_ports+=("$pg_port")
    say "postgres: already running on 127.0.0.1:$pg_port (pid $pid)"
    printf '%s\n' "$pid" > "$pids/postgres.pid"
    return 0
  fi
  if [ -e "$run/pg" ] && [ ! -f "$pg_data/PG_VERSION" ]; then
    die "postgres: $run/pg is not a complete cluster; move it away (its data is not ours to delete) and start again"
  fi
  if [ -n "$pg_base" ] && [ ! -L "$run/pg" ] && [ -e "$pg_base" ]; then
    say "postgres: removing $pg_base, left by an earlier run folder at this path"
    rm -rf "$pg_base"
  fi
  [ -f "$pg_data/PG_VERSION" ] || init_cluster
  [ -s "$secrets/pg_superuser_password" ] \
    || die "postgres: $secrets/pg_superuser_password is missing, so the cluster cannot be reached; run scripts/stack.sh destroy to start afresh"

  mkdir -p "$pg_sock"
  chmod 700 "$pg_sock"
  touch "$pg_log"
  give_to_pg "$pg_sock" "$pg_log"
  [ -n "$pg_base" ] && ln -sfn "$pg_sock" "$run/sock" && ln -sfn "$pg_log" "$logs/postgres.log"

  if [ -f "$pg_data/postmaster.pid" ]; then
    say "postgres: clearing a stale postmaster.pid (process $(head -n 1 "$pg_data/postmaster.pid") is not running)"
    rm -f "$pg_data/postmaster.pid"
  fi

  started+=(postgres)
  local attempt offset
  lock_ports
  for ((attempt = 1; ; attempt++)); do
    pick_port pg_port postgres "${KESTREL_PG_PORT:-}"
    offset=$(log_size "$pg_log")
    printf -- '--- start %s ---\n' "$(date -u +%FT%TZ)" >> "$pg_log"
    if as_pg "$(pg_tool pg_ctl)" -D "$pg_data" -l "$pg_log" -w -t 30 \
        -o "-p $pg_port -k '$pg_sock' -c listen_addresses=127.0.0.1" start >/dev/null 2>&1; then
      break
    fi
    if [ "$attempt" -lt "$start_attempts" ] && ! pg_pid >/dev/null && port_clash_since "$pg_log" "$offset"; then
      say "postgres: port $pg_port was taken meanwhile; trying another"
      continue
    fi
    log_tail "$pg_log"
    die "postgres: did not start (within 30 s)"
  done
  unlock_ports
  pid=$(pg_pid) || { log_tail "$pg_log"; die "postgres: started but is not running"; }
  printf '%s\n' "$pid" > "$pids/postgres.pid"
  say "postgres: started on 127.0.0.1:$pg_port (pid $pid)"
}

stop_postgres() {
  local pg_ctl
  pg_ctl=$(pg_tool pg_ctl)
  if pg_pid >/dev/null; then
    if ! as_pg "$pg_ctl" -D "$pg_data" stop -m fast -w -t 30 >/dev/null 2>&1; then
      say "postgres: fast stop did not finish; stopping it immediately"
      as_pg "$pg_ctl" -D "$pg_data" stop -m immediate -w -t 30 >/dev/null 2>&1 || true
    fi
    say "postgres: stopped"
  fi
  rm -f "$pids/postgres.pid"
}

# --- database contents -----------------------------------------------------------------------

# Each file runs in one transaction together with the row that records it, so a failed file
# leaves nothing behind and runs again on the next start.
apply_sql_files() {
  local kind=$1 dir=$2 file base key version name record applied
  [ -d "$dir" ] || return 0
  if [ "$kind" = standin ]; then
    applied=$(su_psql -d kestrel -At -c 'select name from _standin.applied')
  else
    applied=$(su_psql -d kestrel -At -c 'select version from supabase_migrations.schema_migrations')
  fi
  for file in "$dir"/*.sql; do
    [ -f "$file" ] || continue
    base=${file##*/}
    if [ "$kind" = standin ]; then
      key=$base
      record="insert into _standin.applied(name) values ($(sql_literal "$base"))"
    else
      [[ $base =~ ^([0-9]+)_(.+)\.sql$ ]] \
        || die "migration $base: the name must be <timestamp>_<name>.sql"
      version=${BASH_REMATCH[1]}
      name=${BASH_REMATCH[2]}
      key=$version
      record="insert into supabase_migrations.schema_migrations(version, name) values ($(sql_literal "$version"), $(sql_literal "$name"))"
    fi
    grep -qxF -- "$key" <<<"$applied" && continue
    say "applying ${file#"$repo"/}"
    if ! su_psql -d kestrel -v ON_ERROR_STOP=1 -1 -f "$file" -c "$record"; then
      die "applying ${file#"$repo"/} failed (see the psql error above); nothing of it was kept. Fix it and start again."
    fi
  done
}

prepare_database() {
  (umask 077 && printf '*:*:*:postgres:%s\n' "$(cat "$secrets/pg_superuser_password")" \
    > "$secrets/pgpass_superuser")
  if [ -z "$(su_psql -d postgres -At -c "select 1 from pg_database where datname = 'kestrel'")" ]; then
    say "postgres: creating database kestrel"
    su_psql -d postgres -c 'create database kestrel' || die "postgres: could not create database kestrel"
  fi
  su_psql -d kestrel -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || die "postgres: could not create the bookkeeping tables"
create schema if not exists _standin;
create table if not exists _standin.applied(name text primary key, applied_at timestamptz default now());
create schema if not exists supabase_migrations;
create table if not exists supabase_migrations.schema_migrations(
  version text primary key, name text, applied_at timestamptz default now());
SQL
  apply_sql_files standin "$repo/backend/standin"
  apply_sql_files migration "$repo/supabase/migrations"

  [ -s "$secrets/db_authenticator_password" ] || write_secret db_authenticator_password "$(random_secret)"
  local pw
  pw=$(cat "$secrets/db_authenticator_password")
  # Through stdin, so the password never shows in a process list.
  printf 'alter role authenticator with login password %s;\n' "$(sql_literal "$pw")" \
    | su_psql -d kestrel -v ON_ERROR_STOP=1 >/dev/null \
    || die "postgres: could not set the authenticator password (does backend/standin create the role?)"
  (umask 077 && printf '127.0.0.1:*:kestrel:authenticator:%s\n' "$pw" > "$secrets/pgpass")
}

# --- JWT -------------------------------------------------------------------------------------

b64url() { openssl base64 -A | tr '+/' '-_' | tr -d '='; }

hs256() { printf '%s' "$1" | openssl dgst -sha256 -mac HMAC -macopt "key:$2" -binary | b64url; }

ensure_keys() {
  [ -s "$secrets/jwt_secret" ] || write_secret jwt_secret "$(random_secret)"
  local secret key now header payload
  secret=$(cat "$secrets/jwt_secret")
  if [ -s "$secrets/anon_key" ]; then
    key=$(cat "$secrets/anon_key")
    # Kept while it still verifies against the secret.
    [[ $key =~ ^([^.]+\.[^.]+)\.([^.]+)$ ]] && [ "$(hs256 "${BASH_REMATCH[1]}" "$secret")" = "${BASH_REMATCH[2]}" ] \
      && return 0
  fi
  now=$(date +%s)
  header=$(printf '%s' '{"alg":"HS256","typ":"JWT"}' | b64url)
  payload=$(printf '{"iss":"supabase","ref":"kestrel-local","role":"anon","iat":%d,"exp":%d}' \
    "$now" $((now + 10 * 365 * 24 * 3600)) | b64url)
  write_secret anon_key "$header.$payload.$(hs256 "$header.$payload" "$secret")"
}

# --- backend and identity emulator -----------------------------------------------------------

backend_answers() {
  curl -fsS --noproxy '*' -m 2 "http://127.0.0.1:$1/health" 2>/dev/null | tr -d ' \n' | grep -q '"status":"ok"'
}

identity_answers() {
  curl -fsS --noproxy '*' -m 2 "http://127.0.0.1:$1/" 2>/dev/null | tr -d ' \n' | grep -q '"ready":true'
}

# Waits until the service answers. Returns 1 when it exited over a taken port and may be
# tried again; dies on any other exit and on the time limit.
wait_for() {
  local svc=$1 pid=$2 port=$3 limit=$4 log=$5 offset=$6 attempt=$7 deadline
  deadline=$((SECONDS + limit))
  while ! "${svc}_answers" "$port"; do
    if ! group_alive "$pid"; then
      if [ "$attempt" -lt "$start_attempts" ] && port_clash_since "$log" "$offset"; then
        say "$svc: a port was taken meanwhile; trying others"
        return 1
      fi
      log_tail "$log"
      die "$svc: exited while starting"
    fi
    if [ $SECONDS -ge $deadline ]; then
      log_tail "$log"
      die "$svc: no answer on 127.0.0.1:$port within $limit s"
    fi
    sleep 0.2
  done
}

running_service() {
  local svc=$1 pid exe port
  pid=$(recorded_pid "$svc") || return 1
  exe=$(readlink "/proc/$pid/exe" 2>/dev/null || true)
  if [[ $exe == *" (deleted)" ]]; then
    say "$svc: its program was rebuilt; restarting it"
    stop_group "$svc" "$pid"
    rm -f "$pids/$svc.pid" "$pids/$svc.port"
    return 1
  fi
  if [ "$svc" = backend ] && [[ " $(cmdline_of "$pid") " != *" $backend_bin "* ]]; then
    say "backend: running another build than $backend_bin; restarting it"
    stop_group "$svc" "$pid"
    rm -f "$pids/$svc.pid" "$pids/$svc.port"
    return 1
  fi
  port=$(cat "$pids/$svc.port" 2>/dev/null || true)
  if [ -z "$port" ] || ! "${svc}_answers" "$port"; then
    say "$svc: process $pid does not answer; restarting it"
    stop_group "$svc" "$pid"
    rm -f "$pids/$svc.pid" "$pids/$svc.port"
    return 1
  fi
  taken_ports+=("$port")
  say "$svc: already running on 127.0.0.1:$port (pid $pid)"
  printf -v "${svc}_port" '%s' "$port"
}

start_backend() {
  local pid attempt offset
  running_service backend && return 0
  # Stored files are the companies' documents: the owner alone reads them.
  mkdir -p "$run/storage"
  chmod 700 "$run/storage"
  started+=(backend)
  lock_ports
  for ((attempt = 1; ; attempt++)); do
    pick_port backend_port backend "${KESTREL_BACKEND_PORT:-}"
    offset=$(log_size "$logs/backend.log")
    printf -- '--- start %s ---\n' "$(date -u +%FT%TZ)" >> "$logs/backend.log"
    (
      close_extra_fds
      cd "$run"
      export PGPASSFILE="$secrets/pgpass"
      exec setsid "$backend_bin" --host 127.0.0.1 --port "$backend_port" \
        --db "host=127.0.0.1 port=$pg_port dbname=kestrel user=authenticator" \
        --jwt-secret-file "$secrets/jwt_secret" --storage-dir "$run/storage" \
        --identity-endpoint "http://127.0.0.1:$identity_port/identitytoolkit.googleapis.com" \
        --identity-api-key "$identity_api_key" \
        --access-token-lifetime "${KESTREL_ACCESS_TOKEN_LIFETIME:-3600}" \
        --clock-skew "${KESTREL_CLOCK_SKEW:-30}" \
        --auth-autoconfirm "${KESTREL_AUTH_AUTOCONFIRM:-true}" \
        --refresh-token-reuse-interval "${KESTREL_REFRESH_TOKEN_REUSE_INTERVAL:-10}" \
        --identity-project-id "$project_id" --identity-emulator true \
        ${KESTREL_BACKEND_ARGS:-} # split on purpose: one option and value after another
    ) >>"$logs/backend.log" 2>&1 </dev/null &
    pid=$!
    printf '%s\n' "$pid" > "$pids/backend.pid"
    printf '%s\n' "$backend_port" > "$pids/backend.port"
    launched[backend]=$pid
    wait_for backend "$pid" "$backend_port" 20 "$logs/backend.log" "$offset" "$attempt" && break
  done
  unlock_ports
  say "backend: started on 127.0.0.1:$backend_port (pid $pid)"
}

write_firebase_json() {
  cat > "$run/firebase.json" <<EOF
{
  "emulators": {
    "auth": { "host": "127.0.0.1", "port": $identity_port },
    "hub": { "host": "127.0.0.1", "port": $hub_port },
    "logging": { "host": "127.0.0.1", "port": $logging_port },
    "ui": { "enabled": false },
    "singleProjectMode": true
  }
}
EOF
}

start_identity() {
  local pid attempt offset
  running_service identity && return 0
  # Its own home and temp folder: nothing touches the user's home, and two emulators of the
  # same project do not find each other's hub through the shared temp folder.
  mkdir -p "$run/home" "$run/tmp"
  started+=(identity)
  lock_ports
  for ((attempt = 1; ; attempt++)); do
    pick_port identity_port identity "${KESTREL_AUTH_PORT:-}"
    pick_port hub_port "emulator hub" "${KESTREL_HUB_PORT:-}"
    pick_port logging_port "emulator logging" "${KESTREL_LOGGING_PORT:-}"
    write_firebase_json
    offset=$(log_size "$logs/identity.log")
    printf -- '--- start %s ---\n' "$(date -u +%FT%TZ)" >> "$logs/identity.log"
    (
      close_extra_fds
      cd "$logs"
      export HOME="$run/home" XDG_CONFIG_HOME="$run/home/.config" XDG_CACHE_HOME="$run/home/.cache" \
        TMPDIR="$run/tmp" NO_UPDATE_NOTIFIER=1 CI=true
      exec setsid "$firebase_bin" emulators:start --only auth --project "$project_id" \
        --config "$run/firebase.json" --non-interactive
    ) >>"$logs/identity.log" 2>&1 </dev/null &
    pid=$!
    printf '%s\n' "$pid" > "$pids/identity.pid"
    printf '%s\n' "$identity_port" > "$pids/identity.port"
    launched[identity]=$pid
    wait_for identity "$pid" "$identity_port" 60 "$logs/identity.log" "$offset" "$attempt" && break
  done
  unlock_ports
  say "identity: started on 127.0.0.1:$identity_port (pid $pid)"
}

# Rewrites a file only when its text changes, so the build does not reconfigure for nothing.
write_if_changed() {
  local file=$1 text=$2
  [ -f "$file" ] && [ "$(cat "$file")" = "$text" ] && return 0
  printf '%s\n' "$text" > "$file.tmp"
  mv -f "$file.tmp" "$file"
}

write_outputs() {
  local anon
  anon=$(cat "$secrets/anon_key")
  write_if_changed "$run/stack.env" "KESTREL_BACKEND_URL=http://127.0.0.1:$backend_port
KESTREL_ANON_KEY=$anon
KESTREL_IDENTITY_API_KEY=$identity_api_key
KESTREL_IDENTITY_PROJECT_ID=$project_id
KESTREL_IDENTITY_EMULATOR_HOST=127.0.0.1:$identity_port
KESTREL_PG_PORT=$pg_port
KESTREL_PG_SOCKET_DIR=$pg_sock
KESTREL_RUN_DIR=$run"
  write_if_changed "$run/settings.json" "{
  \"supabase_url\": \"http://127.0.0.1:$backend_port\",
  \"supabase_anon_key\": \"$anon\",
  \"firebase_api_key\": \"$identity_api_key\",
  \"firebase_project_id\": \"$project_id\",
  \"firebase_auth_emulator_host\": \"127.0.0.1:$identity_port\"
}"
}

# --- commands --------------------------------------------------------------------------------

started=()
declare -A launched=()
starting=0

# A start that fails stops what it started itself, and nothing else.
on_exit() {
  local rc=$?
  if [ "$rc" -ne 0 ] && [ "$starting" = 1 ] && [ ${#started[@]} -gt 0 ]; then
    say "start failed; stopping what this start started: ${started[*]}"
    local i
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
      case ${started[$i]} in
        postgres) stop_postgres || true ;;
        *)
          # This start launched it, so its pid is ours whatever its command line became.
          [ -n "${launched[${started[$i]}]:-}" ] && stop_group "${started[$i]}" "${launched[${started[$i]}]}"
          rm -f "$pids/${started[$i]}.pid" "$pids/${started[$i]}.port"
          say "${started[$i]}: stopped"
          ;;
      esac
    done
  fi
  exit "$rc"
}

cmd_start() {
  need_tool openssl curl node setsid flock
  is_root && need_tool runuser useradd
  pg_tool initdb >/dev/null
  pg_tool pg_ctl >/dev/null
  pg_tool psql >/dev/null
  [ -x "$firebase_bin" ] || die "the identity emulator ($firebase_bin) is not installed; run scripts/setup.sh"
  [ -x "$backend_bin" ] || die "kestrel_backend not found at $backend_bin; build first (cmake --build build --target kestrel_backend) or set KESTREL_BACKEND_BIN"

  mkdir -p "$run"
  touch "$run/.kestrel-stack"
  lock_run_folder
  mkdir -p "$logs" "$pids" "$run/storage"
  mkdir -p "$secrets"
  chmod 700 "$secrets"

  starting=1
  trap on_exit EXIT
  ensure_pg_user
  pg_layout
  ensure_keys
  start_postgres
  prepare_database
  start_identity
  start_backend
  write_outputs
  starting=0
  say "ready: backend http://127.0.0.1:$backend_port, identity 127.0.0.1:$identity_port, postgres 127.0.0.1:$pg_port; settings in $run/stack.env"
}

cmd_stop() {
  if [ ! -d "$run" ]; then
    say "nothing to stop: $run does not exist"
    return 0
  fi
  lock_run_folder
  stop_service backend
  stop_service identity
  pg_layout
  stop_postgres
}

cmd_status() {
  local all=0 pid port state
  if [ ! -d "$run" ]; then
    say "no stack in $run"
    return 1
  fi
  pg_layout
  if pid=$(pg_pid); then
    port=$(pg_port_running)
    if "$(pg_tool pg_isready)" -q -h "$pg_sock" -p "$port" -t 3; then state=answering; else state="not answering"; all=1; fi
    printf '%-9s 127.0.0.1:%-6s pid %-8s %s\n' postgres "$port" "$pid" "$state"
  else
    printf '%-9s %-16s %-12s %s\n' postgres - - "not running"
    all=1
  fi
  local svc
  for svc in backend identity; do
    if pid=$(recorded_pid "$svc"); then
      port=$(cat "$pids/$svc.port" 2>/dev/null || echo '?')
      if "${svc}_answers" "$port"; then state=answering; else state="not answering"; all=1; fi
      printf '%-9s 127.0.0.1:%-6s pid %-8s %s\n' "$svc" "$port" "$pid" "$state"
    else
      printf '%-9s %-16s %-12s %s\n' "$svc" - - "not running"
      all=1
    fi
  done
  return $all
}

cmd_destroy() {
  [ -d "$run" ] || { say "nothing to destroy: $run does not exist"; return 0; }
  [ -f "$run/.kestrel-stack" ] || die "$run does not look like a stack run folder; not deleting it"
  cmd_stop
  pg_layout
  if [ -n "$pg_base" ] && [ -d "$pg_base" ]; then
    rm -rf "$pg_base"
  fi
  exec 8>&-
  rm -rf "$run"
  say "deleted $run"
}

# The mailbox and the demo company need a running stack; both are Python (standard library only).
run_local_tool() {
  local tool=$1
  shift
  need_tool python3
  cmd_status >/dev/null || die "the stack in $run is not running; run scripts/stack.sh start first"
  PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$repo/scripts/local" KESTREL_PSQL="$(pg_tool psql)" \
    exec python3 "$repo/scripts/local/$tool" "$run" "$@"
}

case "${1:-}" in
  start) cmd_start ;;
  mail) shift; run_local_tool mailbox.py "$@" ;;
  demo) shift; run_local_tool demo_seed.py "$@" ;;
  stop) cmd_stop ;;
  status) cmd_status ;;
  destroy) cmd_destroy ;;
  -h | --help | help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//' ;;
  *) echo "usage: $0 start|stop|status|destroy|mail [--open N]|demo" >&2; exit 2 ;;
esac
