#!/usr/bin/env bash
# The score server's load benchmark on the loopback address: starts the server on SQLite (a
# file in a new temporary folder) or on a PostgreSQL server of its own (with its usual
# durable settings), runs scores_load (by default 20,000 sends and 20,000 page reads over 32
# connections) and checks that the stored rows are exactly the distinct lines sent.
# Usage: load.sh SERVER SCORES_LOAD sqlite|postgresql [scores_load options]
set -euo pipefail
server="$1"
load="$2"
kind="$3"
shift 3
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/server_lib.sh"
work=$(mktemp -d /tmp/bdz-load.XXXXXX)
pg=""
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  if [ -n "$pg" ]; then "$here/pg_instance.sh" stop "$pg"; fi
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$kind" = postgresql ]; then
  { read -r pg; read -r database; } < <("$here/pg_instance.sh" start fsync)
else
  database="sqlite:$work/scores.db"
fi
start_server "$server" "$work/server.log" --database "$database" --rate-limit 0 --threads 32
port=${base##*:}
sends=20000
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do [ "${args[$i]}" = --sends ] && sends=${args[$((i + 1))]}; done
echo "score server on $kind, load from this machine's loopback address:"
status=0
"$load" "$port" "$@" || status=$?
if [ "$kind" = postgresql ]; then
  rows=$(psql -X -A -t -d "$database" -c 'SELECT COUNT(*) FROM results')
else
  rows=$(sqlite3 "$work/scores.db" 'SELECT COUNT(*) FROM results')
fi
[ "$rows" = "$sends" ] && echo "rows stored: $rows = distinct lines sent" ||
  { echo "FAIL: $rows rows for $sends distinct lines"; status=1; }
stop_server || status=1
exit "$status"
