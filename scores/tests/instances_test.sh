#!/usr/bin/env bash
# Two score servers on one PostgreSQL behind nginx, with the site file the package ships as its
# example: many clients (each its own loopback address) send through nginx at once; every
# acknowledged send is stored exactly once, both servers tell the same places, and the rate
# limit holds for a client whichever server its sends reach.
# Usage: instances_test.sh SERVER SCORECODE SITE-FILE OUTPUT-FOLDER
set -euo pipefail
server="$1"
scorecode="$2"
site="$3"
out="$4"
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$out"
mkdir -p "$out"

fail=0
pg=""
ngx=""
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$ngx" ] && "$here/nginx_instance.sh" stop "$ngx"
  [ -n "$pg" ] && "$here/pg_instance.sh" stop "$pg"
}
trap cleanup EXIT
ok() { echo "ok: $1"; }
bad() { echo "FAIL: $1"; fail=1; }

{ read -r pg; read -r database; } < <("$here/pg_instance.sh" start)
limit=5
# start LOG: starts one server (its pid kept for the clean-up).
start() {
  "$server" --listen 127.0.0.1:0 --database "$database" --rate-limit "$limit" \
    --trusted-proxy 127.0.0.1 >"$1" 2>&1 &
  pids+=($!)
}
# address LOG: the server's base address once it listens.
address() {
  for _ in $(seq 200); do
    local b
    b=$(sed -n 's#^bubble-drizzler-scores: listening on \(http://[^/]*\)/.*#\1#p' "$1" 2>/dev/null || true)
    [ -n "$b" ] && { echo "$b"; return 0; }
    sleep 0.1
  done
  echo "FAIL: a server did not start" >&2; cat "$1" >&2; return 1
}
start "$out/a.log"
start "$out/b.log"
a=$(address "$out/a.log")
b=$(address "$out/b.log")
port() { echo "${1##*:}"; }
nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# The shipped example, on this test's ports.
sed -e "s/listen 80;/listen 127.0.0.1:$nginx_port;/" \
    -e "s/server 127.0.0.1:8080;/server 127.0.0.1:$(port "$a");/" \
    -e "s/server 127.0.0.1:8081;/server 127.0.0.1:$(port "$b");/" "$site" >"$out/site.conf"
grep -q "listen 127.0.0.1:$nginx_port;" "$out/site.conf" && grep -q "127.0.0.1:$(port "$b")" "$out/site.conf" ||
  { echo "FAIL: the example site file has no upstream lines to point at the servers"; exit 1; }
ngx=$("$here/nginx_instance.sh" start "$out/site.conf")
proxy="http://127.0.0.1:$nginx_port"
echo "servers $a and $b behind nginx at $proxy, on PostgreSQL"

code() { printf '%s\t%s\t%s\tbdz\texe\n' "$1" "$2" "$3" | "$scorecode" encode; }
# send FROM BASE SCORE SKILL NAME [extra curl args]: prints "STATUS PLACE-TEXT".
send() {
  local from="$1" url="$2" score="$3" skill="$4" name="$5" page
  shift 5
  page=$(mktemp "$out/page.XXXXXX")
  local status
  status=$(curl -s --interface "$from" -o "$page" -w '%{http_code}' "$@" \
    "$url/cgi-bin/gameres.pl?g=bdz&e=$(code "$score" "$skill" "$name")" || echo 000)
  echo "$status $(grep -o 'place [0-9,]* of [0-9,]*' "$page" | head -1)"
  rm -f "$page"
}

# 40 clients, 127.0.0.2 to 127.0.0.41, each sending its allowance at once through nginx.
clients=40
for c in $(seq 2 $((clients + 1))); do
  (
    for i in $(seq "$limit"); do
      echo "$(send "127.0.0.$c" "$proxy" $((10 * (c * 100 + i))) $((1 + (c + i) % 3)) "C$c-$i") C$c-$i"
    done >"$out/client-$c.txt"
  ) &
done
wait_clients() { for j in $(jobs -p); do case " ${pids[*]} " in *" $j "*) ;; *) wait "$j" || true ;; esac; done; }
wait_clients
acked=$(cat "$out"/client-*.txt | grep -c '^200 ' || true)
other=$(cat "$out"/client-*.txt | grep -vc '^200 ' || true)
[ "$acked" = $((clients * limit)) ] && [ "$other" = 0 ] &&
  ok "$acked sends from $clients clients through nginx, all answered 200 (each client within its limit)" ||
  bad "$acked answered 200, $other otherwise: $(cat "$out"/client-*.txt | grep -v '^200 ' | head -3)"
sql() { psql -X -A -t -d "$database" -c "$1"; }
rows=$(sql "SELECT COUNT(*) FROM results")
twice=$(sql "SELECT COUNT(*) FROM (SELECT line FROM results GROUP BY line HAVING COUNT(*) > 1) AS d")
missing=0
while read -r status _ _ _ _ name; do
  [ "$status" = 200 ] || continue
  [ "$(sql "SELECT COUNT(*) FROM results WHERE name = '$name'")" = 1 ] || missing=$((missing + 1))
done < <(cat "$out"/client-*.txt)
[ "$rows" = "$acked" ] && [ "$twice" = 0 ] && [ "$missing" = 0 ] &&
  ok "every acknowledged send stored exactly once ($rows rows)" ||
  bad "$rows rows for $acked acknowledged sends, $twice lines twice, $missing acknowledged not stored once"

# The places agree: both servers show the same leaderboards, and a result sent again shows the
# same place whichever server answers, the place its rank in the database gives.
same=1
for skill in novice expert master; do
  [ "$(curl -s "$a/api/scores?skill=$skill&limit=100")" = "$(curl -s "$b/api/scores?skill=$skill&limit=100")" ] || same=0
done
[ "$(curl -s "$a/" | sha1sum)" = "$(curl -s "$b/" | sha1sum)" ] || same=0
[ "$same" = 1 ] && ok "both servers show the same leaderboards" || bad "the two servers' leaderboards differ"
agree=1
resender=200
for c in 7 19 33; do
  score=$((10 * (c * 100 + 2))); skill=$((1 + (c + 2) % 3))
  expected=$(sql "SELECT COUNT(*) + 1 FROM results WHERE skill = $skill AND (score > $score OR (score = $score AND id < (SELECT id FROM results WHERE name = 'C$c-2')))")
  for s in "$a" "$b"; do
    # Sent again straight to a server, from a client with room left: the same result.
    resender=$((resender + 1))
    got=$(send "127.0.0.$resender" "$s" "$score" "$skill" "C$c-2")
    [[ "$got" == "200 place $expected of "* ]] || { agree=0; echo "  C$c-2 from $s: $got, expected place $expected"; }
  done
done
[ "$agree" = 1 ] && ok "a result sent again gets the place its rank gives, on either server" ||
  bad "places disagree"

# A result one server answered shows at once on the other's pages, read before and after.
fresh=1
for i in $(seq 8); do
  one=$([ $((i % 2)) = 0 ] && echo "$a" || echo "$b")
  two=$([ $((i % 2)) = 0 ] && echo "$b" || echo "$a")
  curl -s -o /dev/null "$two/"
  curl -s -o /dev/null "$two/api/scores?skill=master"
  got=$(send "127.0.0.$((100 + i))" "$one" $((10 * (80000 + i))) 3 "Top$i")
  [[ "$got" == "200 place 1 of "* ]] || { fresh=0; echo "  Top$i from $one: $got"; }
  curl -s -o "$out/board.html" "$two/"
  grep -qF '<td class="name">Top'"$i"'</td>' "$out/board.html" || { fresh=0; echo "  Top$i not on $two/"; }
  json=$(curl -s "$two/api/scores?skill=master&limit=1")
  [[ "$json" == *'"name":"Top'"$i"'"'* ]] || { fresh=0; echo "  Top$i not first in $two's JSON: $json"; }
done
[ "$fresh" = 1 ] && ok "a result answered by one server is on the other's pages at once" ||
  bad "the other server's pages were older than an answered send"

# The rate limit holds across both servers: one client's sends reach each in turn.
statuses=""
for i in $(seq $((limit + 1))); do
  s=$([ $((i % 2)) = 0 ] && echo "$a" || echo "$b")
  statuses+="$(send 127.0.0.60 "$s" $((10 * (9000 + i))) 1 "R$i" | cut -d' ' -f1) "
done
[ "$statuses" = "$(printf '200 %.0s' $(seq "$limit"))429 " ] &&
  ok "$limit sends of one client spread over both servers pass, the next is 429" ||
  bad "one client over both servers: $statuses"
# Through nginx as well, and a client cannot hide behind a header of its own making.
statuses=""
for i in $(seq $((limit + 1))); do
  statuses+="$(send 127.0.0.61 "$proxy" $((10 * (9100 + i))) 1 "F$i" -H "X-Forwarded-For: 198.51.100.$i" | cut -d' ' -f1) "
done
[ "$statuses" = "$(printf '200 %.0s' $(seq "$limit"))429 " ] &&
  ok "through nginx, a client that writes its own X-Forwarded-For is still counted as itself" ||
  bad "forged X-Forwarded-For: $statuses"

[ "$fail" -eq 0 ] && echo "two servers behind nginx: ok"
exit "$fail"
