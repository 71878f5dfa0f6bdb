#!/usr/bin/env bash
# The score server beside nginx in the same run, on the loopback address: sends (each a new
# result) against nginx serving a file as large as a result page, and leaderboard reads (/)
# against nginx serving a file as large as the leaderboard, each pair one after the other,
# ROUNDS times; prints each phase and the medians of the ratios. A benchmark, not a test: run it
# with nice -n 19 and say how loaded the machine was.
# Usage: scores_vs_nginx.sh SERVER SCORES_LOAD SCORECODE sqlite|postgresql [ROUNDS] [REQUESTS]
#        [server options...]
set -euo pipefail
server="$1"
load="$2"
scorecode="$3"
kind="$4"
rounds="${5:-3}"
requests="${6:-20000}"
shift $(( $# < 6 ? $# : 6 ))
here="$(cd "$(dirname "$0")/../scores/tests" && pwd)"
source "$here/server_lib.sh"
work=$(mktemp -d /tmp/bdz-vs-nginx.XXXXXX)
chmod 755 "$work"
pg=""
ngx=""
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$ngx" ] && "$here/nginx_instance.sh" stop "$ngx"
  [ -n "$pg" ] && "$here/pg_instance.sh" stop "$pg"
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$kind" = postgresql ]; then
  { read -r pg; read -r database; } < <("$here/pg_instance.sh" start fsync)
else
  database="sqlite:$work/scores.db"
fi
start_server "$server" "$work/server.log" --database "$database" --rate-limit 0 --threads 32 "$@"
port=${base##*:}
nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/www"
printf 'server {\n  listen 127.0.0.1:%s;\n  root %s/www;\n  location / { }\n}\n' "$nginx_port" "$work" >"$work/site.conf"
ngx=$("$here/nginx_instance.sh" start "$work/site.conf")

# A file of exactly the size of one of the server's answers.
file_like() {  # NAME URL
  local size
  size=$(curl -s -o /dev/null -w '%{size_download}' "$2")
  head -c "$size" /dev/zero | tr '\0' 'x' >"$work/www/$1"
  echo "$size"
}
code=$(printf '4210\t2\twarm\tbdz\texe\n' | "$scorecode" encode)
send_size=$(file_like result.html "$base/cgi-bin/gameres.pl?g=bdz&e=$code")

rate() { sed -n "s/^$1 .*: *\([0-9]*\)\/s .*/\1/p"; }
ratios_send=()
ratios_page=()
echo "score server on $kind beside nginx (worker_processes auto), $requests requests a phase, 32 connections"
for r in $(seq "$rounds"); do
  s=$("$load" "$port" --sends "$requests" --reads 0 --tag "r$r-$$")
  n=$("$load" "$nginx_port" --sends 0 --reads "$requests" --path /result.html)
  page_size=$(file_like board.html "$base/")
  p=$("$load" "$port" --sends 0 --reads "$requests")
  m=$("$load" "$nginx_port" --sends 0 --reads "$requests" --path /board.html)
  echo "round $r:"
  echo "  server sends:          $s"
  echo "  nginx ${send_size} B file:     $n"
  echo "  server / (${page_size} B):   $p"
  echo "  nginx ${page_size} B file:    $m"
  ratios_send+=("$(awk -v a="$(echo "$s" | rate sends)" -v b="$(echo "$n" | rate 'page reads')" 'BEGIN { printf "%.3f", a / b }')")
  ratios_page+=("$(awk -v a="$(echo "$p" | rate 'page reads')" -v b="$(echo "$m" | rate 'page reads')" 'BEGIN { printf "%.3f", a / b }')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "sends / nginx: ${ratios_send[*]}  median $(median "${ratios_send[@]}")"
echo "/ / nginx:     ${ratios_page[*]}  median $(median "${ratios_page[@]}")"
echo "resident memory of the server at the end: $(awk '/VmRSS/ { print $2, $3 }' "/proc/$server_pid/status")"
stop_server
