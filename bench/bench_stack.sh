# shellcheck shell=bash disable=SC2154
# (name and bench are set by the script that sources this file)
# Sourced by the bench/run_*.sh scripts: the part they share. Before sourcing, set `name` (the bench
# program, e.g. expense_load_bench) and `bench` (its path). Checks the tools, starts a private stack
# in KESTREL_RUN_DIR (default a new folder below TMPDIR; it must not exist yet), destroys it on exit
# unless KESTREL_BENCH_KEEP=1, signs one owner up (`email`, `password`, `user_id`) and offers
# `su_psql` (psql as the database superuser) for the seed and `run_bench` to start the program.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
say() { echo "$name: $*" >&2; }

export KESTREL_BACKEND_BIN=${KESTREL_BACKEND_BIN:-${KESTREL_BUILD_DIR:-$repo/build}/bin/kestrel_backend}
[ -x "$KESTREL_BACKEND_BIN" ] || { say "no kestrel_backend at $KESTREL_BACKEND_BIN"; exit 2; }
[ -x "$bench" ] || { say "no $name at $bench (cmake --build <dir> --target $name)"; exit 2; }
for tool in psql curl jq; do
  command -v "$tool" >/dev/null 2>&1 || { say "$tool not found"; exit 2; }
done

run=${KESTREL_RUN_DIR:-"${TMPDIR:-/tmp}/kestrel-${name//_/-}.$$.$RANDOM"}
[ ! -e "$run" ] || { say "$run exists"; exit 2; }
export KESTREL_RUN_DIR=$run

cleanup() {
  if [ "${KESTREL_BENCH_KEEP:-0}" = 1 ]; then
    say "stack kept in $run (KESTREL_RUN_DIR=$run bash scripts/stack.sh destroy)"
  else
    bash "$repo/scripts/stack.sh" destroy >/dev/null 2>&1 || say "could not destroy $run"
  fi
}
trap cleanup EXIT

bash "$repo/scripts/stack.sh" start
# shellcheck disable=SC1091
. "$run/stack.env"

su_psql() {
  PGPASSFILE="$run/secrets/pgpass_superuser" psql -X -q -v ON_ERROR_STOP=1 \
    -h "$KESTREL_PG_SOCKET_DIR" -p "$KESTREL_PG_PORT" -U postgres -d kestrel "$@"
}

email="${name//_/-}-$$@example.com"
password="bench-Passw0rd-1234"
signup=$(curl -sS --max-time 20 -X POST "$KESTREL_BACKEND_URL/auth/v1/signup" \
  -H "apikey: $KESTREL_ANON_KEY" -H 'Content-Type: application/json' \
  -d "{\"email\":\"$email\",\"password\":\"$password\"}")
user_id=$(jq -r '.user.id // empty' <<<"$signup")
[ -n "$user_id" ] || { say "sign-up failed: $signup"; exit 1; }

# Runs the bench program as the signed-up owner with the script's arguments; the stack still goes
# when it fails.
run_bench() {
  local status=0
  "$bench" --url "$KESTREL_BACKEND_URL" --anon-key "$KESTREL_ANON_KEY" --email "$email" --password "$password" "$@" \
    || status=$?
  exit "$status"
}
