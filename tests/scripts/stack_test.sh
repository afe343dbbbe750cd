#!/usr/bin/env bash
# Lifecycle of scripts/stack.sh with private stacks in temporary run folders: start, two side by
# side, stop and restart with data and ports kept, failed starts that leave nothing behind, stale
# pid files, a taken port, and ports taken between the check and the bind.
#
# stack.sh runs from a small copy of the repo whose migrations are fixtures of this test, so
# migrations can be added, broken and fixed here. Needs KESTREL_BACKEND_BIN (CTest sets it).
set -uo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd -P)
repo=$(cd "$here/../.." && pwd -P)
unset KESTREL_RUN_DIR KESTREL_PG_PORT KESTREL_BACKEND_PORT KESTREL_AUTH_PORT KESTREL_HUB_PORT KESTREL_LOGGING_PORT
backend_bin=${KESTREL_BACKEND_BIN:-$repo/build/bin/kestrel_backend}

work=$(mktemp -d /tmp/kestrel-stack-test.XXXXXX)
fake="$work/repo"
# A's folder is open, B's is private: as root, B's cluster must move out to /var/tmp.
chmod 755 "$work"
mkdir -m 755 "$work/a"
mkdir -m 700 "$work/b"
A="$work/a/run"
B="$work/b/run"
helpers=()

stack() {
  local run=$1
  shift
  KESTREL_RUN_DIR=$run KESTREL_BACKEND_BIN=${BACKEND:-$backend_bin} bash "$fake/scripts/stack.sh" "$@"
}

cleanup() {
  local run pid
  for run in "$A" "$B"; do
    [ -d "$run" ] && stack "$run" destroy >/dev/null 2>&1
  done
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $what" >&2
  fi
}

env_of() { sed -n "s/^$2=//p" "$1/stack.env"; }
port_of() { local v; v=$(env_of "$1" "$2"); printf '%s\n' "${v##*:}"; }

sql() {
  local run=$1
  shift
  PGPASSFILE="$run/secrets/pgpass_superuser" psql -X -q -At -h "$(env_of "$run" KESTREL_PG_SOCKET_DIR)" \
    -p "$(env_of "$run" KESTREL_PG_PORT)" -U postgres -d kestrel -c "$*"
}

health_ok() {
  curl -fsS --noproxy '*' -m 5 "$(env_of "$1" KESTREL_BACKEND_URL)/health" | tr -d ' \n' | grep -q '"status":"ok"'
}

signup_gives_token() {
  curl -fsS --noproxy '*' -m 10 -H 'content-type: application/json' \
    -d "{\"email\":\"u$RANDOM@example.com\",\"password\":\"secret123\",\"returnSecureToken\":true}" \
    "http://$(env_of "$1" KESTREL_IDENTITY_EMULATOR_HOST)/identitytoolkit.googleapis.com/v1/accounts:signUp?key=$(env_of "$1" KESTREL_IDENTITY_API_KEY)" \
    | grep -q '"idToken":"ey'
}

# The backend's own login: authenticator through the backend's pgpass, able to become anon.
authenticator_becomes_anon() {
  [ "$(PGPASSFILE="$1/secrets/pgpass" psql -X -q -At -h 127.0.0.1 -p "$(env_of "$1" KESTREL_PG_PORT)" \
    -U authenticator -d kestrel -c 'set role anon' -c 'select current_user')" = anon ]
}

# settings.json has exactly the app's keys, agrees with stack.env, and its anon key is an
# HS256 token of role anon signed with the run folder's secret.
settings_agree() {
  node -e '
    const fs = require("fs"), crypto = require("crypto");
    const [run] = process.argv.slice(1);
    const s = JSON.parse(fs.readFileSync(run + "/settings.json", "utf8"));
    const env = Object.fromEntries(fs.readFileSync(run + "/stack.env", "utf8").trim().split("\n")
      .map(l => [l.slice(0, l.indexOf("=")), l.slice(l.indexOf("=") + 1)]));
    const keys = ["firebase_api_key", "firebase_auth_emulator_host", "firebase_project_id",
                  "supabase_anon_key", "supabase_url"];
    const fail = m => { console.error(m); process.exit(1); };
    if (JSON.stringify(Object.keys(s).sort()) !== JSON.stringify(keys)) fail("keys: " + Object.keys(s));
    if (s.supabase_url !== env.KESTREL_BACKEND_URL) fail("url");
    if (s.supabase_anon_key !== env.KESTREL_ANON_KEY) fail("anon key");
    if (s.firebase_auth_emulator_host !== env.KESTREL_IDENTITY_EMULATOR_HOST) fail("emulator host");
    if (s.firebase_project_id !== "demo-kestrel") fail("project");
    const [h, p, sig] = s.supabase_anon_key.split(".");
    const secret = fs.readFileSync(run + "/secrets/jwt_secret", "utf8");
    if (crypto.createHmac("sha256", secret).update(h + "." + p).digest("base64url") !== sig) fail("signature");
    const claims = JSON.parse(Buffer.from(p, "base64url"));
    if (claims.role !== "anon" || claims.exp - claims.iat < 3600 * 24 * 365 * 9) fail("claims");
  ' "$1"
}

# Binds a free port without listening and keeps it, setting the variable named $1 to it: the
# start's check sees the port free, and the service's own bind then fails.
hold_unseen_port() {
  local file="$work/unseen.$RANDOM"
  perl -MSocket -e '
    socket(my $s, PF_INET, SOCK_STREAM, 0) or die "socket: $!";
    bind($s, sockaddr_in(0, INADDR_LOOPBACK)) or die "bind: $!";
    my ($port) = sockaddr_in(getsockname($s));
    open(my $out, ">", "$ARGV[0].tmp") or die; print $out $port; close $out;
    rename("$ARGV[0].tmp", $ARGV[0]) or die;
    sleep 600' "$file" &
  helpers+=("$!")
  for _ in $(seq 50); do [ -s "$file" ] && break; sleep 0.1; done
  printf -v "$1" '%s' "$(cat "$file")"
}

# The postmaster's command line names the cluster folder, which may be outside the run folder.
nothing_runs_in() {
  ! pgrep -f "$1" >/dev/null && ! pgrep -f -- "-D $(readlink -f "$1/pg") " >/dev/null
}
# A zombie has ended too: it only waits for init to reap it.
pid_gone() { [[ $(ps -o stat= -p "$1") != [!Z]* ]]; }
recorded_pids() { cat "$1"/pids/*.pid 2>/dev/null; }
no_pid_files() { ! compgen -G "$1/pids/*.pid" >/dev/null; }

# --- the fixture repo -------------------------------------------------------------------------
mkdir -p "$fake/scripts" "$fake/backend" "$fake/tools" "$fake/supabase/migrations"
cp "$repo/scripts/stack.sh" "$fake/scripts/"
cp -r "$repo/backend/standin" "$fake/backend/"
ln -s "$repo/tools/identity-emulator" "$fake/tools/identity-emulator"
migrations="$fake/supabase/migrations"
echo 'create table notes(id serial primary key, body text not null);' > "$migrations/20270101000000_fixture_notes.sql"
echo 'alter table notes add column tag text;' > "$migrations/20270102000000_fixture_note_tags.sql"

# --- (a) one stack ----------------------------------------------------------------------------
check "start A" stack "$A" start
check "status of A" stack "$A" status
check "backend of A answers /health" health_ok "$A"
check "emulator of A signs up a user" signup_gives_token "$A"
check "authenticator logs in and becomes anon" authenticator_becomes_anon "$A"
check "settings.json agrees with stack.env" settings_agree "$A"
check "migrations recorded in order" test "$(sql "$A" 'select version, name from supabase_migrations.schema_migrations order by 1')" \
  = "20270101000000|fixture_notes
20270102000000|fixture_note_tags"
if [ "$(id -u)" -eq 0 ]; then
  check "postmaster runs unprivileged" test "$(ps -o user= -p "$(cat "$A/pids/postgres.pid")")" = kestrel-pg
fi
check "secrets are private" test "$(stat -c %a "$A/secrets") $(stat -c %a "$A"/secrets/* | sort -u)" = "700 600"
check "the stored files' folder is private" test "$(stat -c %a "$A/storage")" = 700

# --- (b) a second stack beside it -------------------------------------------------------------
check "start B while A runs" stack "$B" start
check "status of B" stack "$B" status
if [ "$(id -u)" -eq 0 ]; then
  check "A's cluster is in its run folder" test -d "$A/pg" -a ! -L "$A/pg"
  check "B's cluster is outside its private folder" test -L "$B/pg" -a -f "$B/pg/PG_VERSION"
fi
check "status of A still" stack "$A" status
for key in KESTREL_BACKEND_URL KESTREL_PG_PORT KESTREL_IDENTITY_EMULATOR_HOST; do
  check "B's $key differs from A's" test "$(port_of "$A" $key)" != "$(port_of "$B" $key)"
done
check "backend of B answers /health" health_ok "$B"
check "emulator of B signs up a user" signup_gives_token "$B"

# --- (c) stop both, start A again with its data -----------------------------------------------
sql "$A" "insert into notes(body) values ('kept across restarts')"
ports_a=$(grep -E '^KESTREL_(BACKEND_URL|PG_PORT|IDENTITY_EMULATOR_HOST)=' "$A/stack.env")
pids_a=$(recorded_pids "$A")
pids_b=$(recorded_pids "$B")
check "A recorded three pids" test "$(wc -w <<<"$pids_a")" = 3
check "stop A" stack "$A" stop
check "stop B" stack "$B" stop
for pid in $pids_a $pids_b; do check "process $pid ended" pid_gone "$pid"; done
check "nothing of A runs" nothing_runs_in "$A"
check "nothing of B runs" nothing_runs_in "$B"
check "pid files of A removed" no_pid_files "$A"
check "pid files of B removed" no_pid_files "$B"
check "status fails when stopped" test "$(stack "$A" status >/dev/null 2>&1; echo $?)" != 0
check "stop twice is fine" stack "$A" stop

# Failed starts name the cause and leave nothing running; the next start after the fix works.
broken="$migrations/20270103000000_fixture_broken.sql"
for case in "broken migration|20270103000000_fixture_broken.sql" \
            "backend exits at once|backend: exited while starting" \
            "backend not built|build first"; do
  name=${case%%|*}
  expect=${case#*|}
  bin=$backend_bin
  case $name in
    "broken migration") printf 'create table half(id int);\nselect no_such_function();\n' > "$broken" ;;
    "backend exits at once") bin=/bin/false ;;
    "backend not built") bin="$work/not-built/kestrel_backend" ;;
  esac
  out=$(BACKEND=$bin stack "$A" start 2>&1)
  rc=$?
  rm -f "$broken"
  check "$name: start fails" test "$rc" != 0
  check "$name: says why" grep -qF -- "$expect" <<<"$out"
  check "$name: nothing of A runs" nothing_runs_in "$A"
done

echo 'create table half(id int);' > "$broken"
check "start A after the fix" stack "$A" start
check "row kept across stop and start" test "$(sql "$A" 'select body from notes')" = "kept across restarts"
check "ports kept across stop and start" test "$(grep -E '^KESTREL_(BACKEND_URL|PG_PORT|IDENTITY_EMULATOR_HOST)=' "$A/stack.env")" = "$ports_a"
check "fixed migration applied once, nothing of the failed try kept" \
  test "$(sql "$A" "select count(*) from supabase_migrations.schema_migrations where version = '20270103000000'")/$(sql "$A" "select to_regclass('half') is not null")" = "1/t"
check "start while running succeeds" stack "$A" start

# --- (d) stale pid files and a taken port -----------------------------------------------------
check "stop A for the stale case" stack "$A" stop
sleep 0 &
dead_pid=$!
wait "$dead_pid"
sleep 300 &
unrelated_pid=$!
helpers+=("$unrelated_pid")
echo "$dead_pid" > "$A/pids/backend.pid"
echo "$unrelated_pid" > "$A/pids/identity.pid"
printf '%s\n%s\n0\n54322\n' "$dead_pid" "$A/pg" > "$A/pg/postmaster.pid"
held_file="$work/held-port"
node -e 'require("net").createServer().listen(0, "127.0.0.1", function () {
  require("fs").writeFileSync(process.argv[1], String(this.address().port)); })' "$held_file" &
helpers+=("$!")
for _ in $(seq 50); do [ -s "$held_file" ] && break; sleep 0.1; done
held=$(cat "$held_file")

out=$(KESTREL_BACKEND_PORT=$held stack "$A" start 2>&1)
check "start over stale pid files and a taken port" test $? = 0
check "stale pid files reported" test "$(grep -c 'stale' <<<"$out")" -ge 3
check "unrelated process left alone" kill -0 "$unrelated_pid"
check "backend moved off the taken port" test "$(port_of "$A" KESTREL_BACKEND_URL)" -gt "$held"
check "backend answers on the new port" health_ok "$A"
check "status after stale start" stack "$A" status

# --- (e) ports taken between the check and the bind ------------------------------------------
# Each start tries again on other ports. One start covers PostgreSQL, the backend and the emulator;
# the emulator's hub and logging ports each need a start of the emulator alone.
check "stop A for the clash cases" stack "$A" stop
hold_unseen_port pg_held
hold_unseen_port backend_held
hold_unseen_port auth_held
out=$(KESTREL_PG_PORT=$pg_held KESTREL_BACKEND_PORT=$backend_held KESTREL_AUTH_PORT=$auth_held stack "$A" start 2>&1)
check "start tries other ports after clashes" test $? = 0
for svc in postgres backend identity; do
  check "$svc: the clash is reported" grep -q "^stack: $svc: .*taken meanwhile" <<<"$out"
done
check "postgres moved off the held port" test "$(env_of "$A" KESTREL_PG_PORT)" != "$pg_held"
check "backend moved off the held port" test "$(port_of "$A" KESTREL_BACKEND_URL)" != "$backend_held"
check "emulator moved off the held port" test "$(port_of "$A" KESTREL_IDENTITY_EMULATOR_HOST)" != "$auth_held"
check "backend answers after the clashes" health_ok "$A"
check "emulator answers after the clashes" signup_gives_token "$A"

emulator_port() { node -e 'console.log(require(process.argv[1]).emulators[process.argv[2]].port)' "$A/firebase.json" "$1"; }
for part in hub logging; do
  identity_pid=$(cat "$A/pids/identity.pid")
  kill -TERM -- "-$identity_pid"
  for _ in $(seq 100); do pid_gone "$identity_pid" && break; sleep 0.1; done
  hold_unseen_port held
  var=KESTREL_$(tr a-z A-Z <<<"$part")_PORT
  out=$(export "$var=$held"; stack "$A" start 2>&1)
  check "$part: start succeeds" test $? = 0
  check "$part: the clash is reported" grep -q '^stack: identity: .*taken meanwhile' <<<"$out"
  check "$part: moved off the held port" test "$(emulator_port "$part")" != "$held"
  check "$part: emulator answers" signup_gives_token "$A"
done

outside=$(readlink -f "$B/pg")
check "destroy B" stack "$B" destroy
check "destroy removed B's run folder" test ! -e "$B"
check "destroy removed B's cluster" test ! -e "$outside"

echo "stack: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
