#!/usr/bin/env bash
# An nginx of its own for a test or a benchmark, in a new temporary folder, serving the given
# site file (the server blocks of an http section).
#   nginx_instance.sh start SITE-FILE   prints the folder
#   nginx_instance.sh stop FOLDER       stops it and removes the folder
# As root the workers run as the user nobody.
set -euo pipefail

nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "nginx_instance: nginx is not installed (scripts/setup.sh installs it)" >&2; exit 1; }

case "${1:-}" in
  start)
    site="$2"
    dir=$(mktemp -d /tmp/bdz-nginx.XXXXXX)
    chmod 755 "$dir"
    mkdir -p "$dir/tmp"
    user=""
    if [ "$(id -u)" -eq 0 ]; then user="user nobody nogroup;"; chown nobody:nogroup "$dir/tmp"; fi
    cp "$site" "$dir/site.conf"
    cat >"$dir/nginx.conf" <<CONF
$user
worker_processes auto;
pid $dir/nginx.pid;
error_log $dir/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  client_body_temp_path $dir/tmp/body;
  proxy_temp_path $dir/tmp/proxy;
  fastcgi_temp_path $dir/tmp/fastcgi;
  uwsgi_temp_path $dir/tmp/uwsgi;
  scgi_temp_path $dir/tmp/scgi;
  include $dir/site.conf;
}
CONF
    "$nginx" -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" >"$dir/start.log" 2>&1 ||
      { cat "$dir/start.log" "$dir/error.log" >&2 2>/dev/null; rm -rf "$dir"; exit 1; }
    for _ in $(seq 100); do [ -s "$dir/nginx.pid" ] && break; sleep 0.1; done
    [ -s "$dir/nginx.pid" ] || { echo "nginx_instance: nginx did not start" >&2; cat "$dir/error.log" >&2; exit 1; }
    echo "$dir"
    ;;
  stop)
    dir="$2"
    case "$dir" in /tmp/bdz-nginx.*) ;; *) echo "nginx_instance: not one of ours: $dir" >&2; exit 2 ;; esac
    if [ -s "$dir/nginx.pid" ]; then
      pid=$(cat "$dir/nginx.pid")
      kill -QUIT "$pid" 2>/dev/null || true
      for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: nginx_instance.sh start SITE-FILE | stop FOLDER" >&2
    exit 2
    ;;
esac
