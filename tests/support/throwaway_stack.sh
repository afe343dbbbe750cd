#!/usr/bin/env bash
# A stack for one test run: wiped and started fresh, stopped and wiped at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
stack="$here/../../scripts/stack.sh"
: "${KESTREL_RUN_DIR:?KESTREL_RUN_DIR must name the throw-away run folder}"
# Free ports of its own choice, whatever the caller's shell asks of its own stack.
unset KESTREL_PG_PORT KESTREL_BACKEND_PORT KESTREL_AUTH_PORT KESTREL_HUB_PORT KESTREL_LOGGING_PORT

case "${1:-}" in
  start)
    if [ -d "$KESTREL_RUN_DIR" ]; then
      bash "$stack" destroy
    fi
    exec bash "$stack" start ;;
  stop)
    exec bash "$stack" destroy ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2 ;;
esac
