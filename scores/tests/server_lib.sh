# Starting and stopping a score server for a check; source it after `set -euo pipefail`.

# start_server PROGRAM LOG ARGS...: starts the server on a free loopback port, sets
# server_pid and base (http://127.0.0.1:PORT), waits up to 20 s for it to listen.
start_server() {
  local program="$1" log="$2"
  shift 2
  "$program" --listen 127.0.0.1:0 "$@" >"$log" 2>&1 &
  server_pid=$!
  for _ in $(seq 200); do
    base=$(sed -n 's#^bubble-drizzler-scores: listening on \(http://[^/]*\)/.*#\1#p' "$log" 2>/dev/null || true)
    [ -n "$base" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "FAIL: the server did not start"; cat "$log"; return 1
}

# stop_server: SIGTERM, and the server must end by itself with status 0 within 10 s.
stop_server() {
  [ -n "${server_pid:-}" ] || return 0
  local status=0
  kill -TERM "$server_pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$server_pid" 2>/dev/null; then
    kill -KILL "$server_pid"; echo "FAIL: the server ignored SIGTERM"; server_pid=""; return 1
  fi
  wait "$server_pid" || status=$?
  server_pid=""
  [ "$status" -eq 0 ] || { echo "FAIL: the server ended with status $status"; return 1; }
}
