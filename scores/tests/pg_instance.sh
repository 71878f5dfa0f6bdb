#!/usr/bin/env bash
# A PostgreSQL server of its own for a test, in a new temporary folder, reached only through a
# Unix socket in that folder (no port to collide with anything).
#   pg_instance.sh start [fsync]   prints the folder, then the database address, one a line
#   pg_instance.sh stop FOLDER     stops it and removes the folder
# PostgreSQL refuses to run as root: as root, the server runs as the user nobody.
set -euo pipefail

bin=""
for v in 15 16 17 14 13; do
  if [ -x "/usr/lib/postgresql/$v/bin/initdb" ]; then bin="/usr/lib/postgresql/$v/bin"; break; fi
done
[ -n "$bin" ] || { echo "pg_instance: no PostgreSQL server installed (scripts/setup.sh installs it)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
  else
    "$@"
  fi
}

case "${1:-}" in
  start)
    dir=$(mktemp -d /tmp/bdz-pg.XXXXXX)
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$dir"
    cd "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U bdz --auth=trust -E UTF8 --locale=C --no-sync \
      >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    sync_setting="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    [ "${2:-}" = fsync ] && sync_setting=""
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories=$dir -c max_connections=100 $sync_setting" \
      start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    echo "$dir"
    echo "postgresql:///postgres?host=$dir&user=bdz"
    ;;
  stop)
    dir="$2"
    case "$dir" in /tmp/bdz-pg.*) ;; *) echo "pg_instance: not one of ours: $dir" >&2; exit 2 ;; esac
    cd /
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  *)
    echo "usage: pg_instance.sh start [fsync] | stop FOLDER" >&2
    exit 2
    ;;
esac
