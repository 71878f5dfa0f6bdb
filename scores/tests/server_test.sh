#!/usr/bin/env bash
# The score server as a host runs it, on SQLite or on a real PostgreSQL server started for the
# check: lines encoded by scorecode sent with curl, the result pages, the leaderboard and the
# JSON read back, refusals that store nothing, a restart that keeps everything; replays played
# by drizzlesim's bot sent to be verified, a forged one refused.
# Usage: server_test.sh SERVER SCORECODE sqlite|postgresql OUTPUT-FOLDER DRIZZLESIM
set -euo pipefail
server="$1"
scorecode="$2"
kind="$3"
out="$4"
drizzlesim="$5"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/server_lib.sh"
rm -rf "$out"
mkdir -p "$out"

fail=0
pg=""
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  if [ -n "$pg" ]; then "$here/pg_instance.sh" stop "$pg"; fi
}
trap cleanup EXIT
ok() { echo "ok: $1"; }
bad() { echo "FAIL: $1"; fail=1; }

if [ "$kind" = postgresql ]; then
  { read -r pg; read -r database; } < <("$here/pg_instance.sh" start)
else
  database="sqlite:$out/scores.db"
fi

code() { printf '%s\t%s\t%s\tbdz\texe\n' "$1" "$2" "$3" | "$scorecode" encode; }
# send SCORE SKILL NAME: the page in $out/page.html, the status printed.
send() {
  curl -s -o "$out/page.html" -w '%{http_code}' "$base/cgi-bin/gameres.pl?g=bdz&e=$(code "$@")"
}
has() { grep -qF -- "$2" "$out/$1"; }

start_server "$server" "$out/server.log" --database "$database" --rate-limit 0 || exit 1
echo "server: $base on $kind"

[ "$(curl -s "$base/healthz")" = ok ] && ok "healthz" || bad "healthz"
[ "$(send 4210 2 Ann)" = 200 ] && has page.html "Ann</span>, 4,210 points, Expert: place 1 of 1" &&
  ok "first result: place 1 of 1" || bad "first result: $(grep -o '<h1>.*' "$out/page.html")"
[ "$(send 9000 2 Bob)" = 200 ] && has page.html "Bob</span>, 9,000 points, Expert: place 1 of 2" &&
  ok "a better one: place 1 of 2" || bad "better result"
[ "$(send 100 2 '<b>x</b>')" = 200 ] &&
  has page.html "&lt;b&gt;x&lt;/b&gt;</span>, 100 points, Expert: place 3 of 3" &&
  ! has page.html "<b>x</b>" && ok "a name with markup is escaped" || bad "markup name"
cp "$out/page.html" "$out/result.html"
has page.html '<tr class="mine"><td class="place">3</td>' && ok "the new result is marked" ||
  bad "new result not marked"
[ "$(send 4210 2 Ann)" = 200 ] && has page.html "Ann</span>, 4,210 points, Expert: place 2 of 3" &&
  has page.html "already arrived today" && ok "the same line again: same result, not stored twice" ||
  bad "duplicate: $(grep -o '<h1>.*' "$out/page.html")"
[ "$(send 50 1 '')" = 200 ] && has page.html "Anonymous</span>, 50 points, Novice: place 1 of 1" &&
  ok "an empty name shows as Anonymous" || bad "empty name"
# A Latin-1 name arrives as the game's 8-bit text and is shown in UTF-8.
latin1=$(printf 'Zo\xeb')
[ "$(send 770 3 "$latin1")" = 200 ] && has page.html "Zoë</span>, 770 points, Master: place 1 of 1" &&
  ok "Latin-1 name shown as UTF-8" || bad "Latin-1 name"

# Refused: 400 with the reason, nothing stored.
refused() {  # description expected-text curl-url-suffix
  local status
  status=$(curl -s -o "$out/refused.html" -w '%{http_code}' "$base/cgi-bin/gameres.pl?$3")
  [ "$status" = 400 ] && grep -qF -- "$2" "$out/refused.html" && ok "refused: $1" ||
    bad "refused $1: $status $(grep -o '<p>[^<]*' "$out/refused.html" | head -1)"
}
good=$(code 4210 2 Ann)
last=${good: -3}
[ "$last" = 000 ] && changed=001 || changed=000
refused "damaged digits" "checksum does not match" "g=bdz&e=${good:0:${#good}-3}$changed"
refused "another game" "Bubble Drizzler only" "g=xyz&e=$good"
refused "score not a multiple of 10" "multiple of 10" "g=bdz&e=$(code 4211 2 Ann)"
refused "score too high" "above 999,999,990" "g=bdz&e=$(code 1000000000 2 Ann)"
refused "skill 4" "skill is not" "g=bdz&e=$(code 4210 4 Ann)"
refused "no code" "holds no result" "g=bdz"
cp "$out/refused.html" "$out/refused-last.html"

json=$(curl -s "$base/api/scores?skill=expert&limit=2")
expected_prefix='{"skill":"expert","results":[{"place":1,"name":"Bob","score":9000,"date":"'
[[ "$json" == "$expected_prefix"* ]] && [[ "$json" == *'{"place":2,"name":"Ann","score":4210,'* ]] &&
  [[ "$json" != *'"place":3'* ]] && ok "JSON: the best two of Expert" || bad "JSON: $json"
json=$(curl -s "$base/api/scores?skill=expert")
[[ "$json" == *'"name":"\u003cb\u003ex\u003c/b\u003e","score":100'* ]] && ok "JSON escapes markup" ||
  bad "JSON markup: $json"
[ "$(curl -s -o /dev/null -w '%{http_code}' "$base/api/scores?skill=hard")" = 400 ] &&
  ok "JSON: unknown skill is 400" || bad "JSON unknown skill"

curl -s "$base/" >"$out/leaderboard.html"
for text in '<section class="card" id="novice">' '<section class="card" id="expert">' \
            '<section class="card" id="master">' '<td class="name">Bob</td><td class="score">9,000</td>' \
            '<td class="name">Anonymous</td>' '&lt;b&gt;x&lt;/b&gt;'; do
  has leaderboard.html "$text" || bad "leaderboard lacks $text"
done
has leaderboard.html "$(date -u +%Y-%m-%d)" && ok "the leaderboard: three skills, names, scores, dates" ||
  bad "leaderboard date"

# Replays: two games of drizzlesim's bot verified and ranked, the same file again stored once,
# a forged score refused with its reason, every row linking its replay.
mkdir -p "$out/replays"
"$drizzlesim" play --packing squares --skill master --games 2 --seed 5 --record "$out/replays" >/dev/null
mapfile -t replays < <(ls "$out/replays"/*.bdzr)
post_replay() {  # FILE NAME: the answer in $out/answer.json, the status printed
  curl -s -o "$out/answer.json" -w '%{http_code}' -X POST -H 'Content-Type: application/octet-stream' \
    --data-binary "@$1" "$base/api/replays?name=$2"
}
[ "$(post_replay "${replays[0]}" Ann)" = 201 ] && has answer.json '"verified":true' &&
  has answer.json '"place":1,"total":1' && ok "a replay is verified and stored" ||
  bad "replay: $(cat "$out/answer.json")"
first_id=$(sed -n 's/.*"id":\([0-9]*\).*/\1/p' "$out/answer.json")
[ "$(post_replay "${replays[1]}" Bob)" = 201 ] && has answer.json '"total":2' &&
  ok "a second replay is ranked among the verified" || bad "second replay: $(cat "$out/answer.json")"
[ "$(post_replay "${replays[0]}" Eve)" = 200 ] && has answer.json '"repeated":true' &&
  has answer.json '"name":"Ann"' && ok "the same replay again is stored once" ||
  bad "replay again: $(cat "$out/answer.json")"
# The end record's score, one byte raised, with the checksum made right again: a forgery a
# sender can make in a minute, refused because the game does not reach it.
python3 - "${replays[0]}" "$out/forged.bdzr" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
body = data[:-4]
# The end record closes the file: its tick, its score (a varint whose last byte is this one)
# and its outcome.
body[-2] ^= 0x01
# The file's checksum: CRC-32 over polynomial 0x04C11DB7, most significant bit first.
crc = 0xFFFFFFFF
for byte in body:
    crc ^= byte << 24
    for _ in range(8):
        crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
crc ^= 0xFFFFFFFF
open(sys.argv[2], "wb").write(bytes(body) + crc.to_bytes(4, "little"))
PY
status=$(post_replay "$out/forged.bdzr" Mallory)
[ "$status" = 422 ] && has answer.json 'nothing was stored' && ok "a forged replay is refused: $(cat "$out/answer.json")" ||
  bad "forged replay: $status $(cat "$out/answer.json")"
curl -s "$base/verified" >"$out/verified.html"
has verified.html '>Ann' && has verified.html "/replays/$first_id.bdzr" && ! has verified.html Mallory &&
  ok "the verified page lists them with their replays" || bad "verified page"
curl -s -o "$out/download.bdzr" "$base/replays/$first_id.bdzr"
cmp -s "$out/download.bdzr" "${replays[0]}" && ok "a stored replay downloads as it was sent" ||
  bad "downloaded replay differs"
has leaderboard.html "Unverified" && ok "the classic board is marked unverified" || bad "no unverified mark"

# A 1 MB header line, three times: refused while it is read (431, or the connection closed),
# and the server's memory afterwards within 10 % of before.
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$server_pid/status"; }
curl -s -o /dev/null "$base/" # the leaderboards and the page once, before the measure
before=$(rss)
answers=$(python3 - "${base##*:}" <<'PY'
import socket, sys
out = []
for _ in range(3):
    s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=20)
    answer = b""
    try:
        s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + b"a" * (1 << 20) + b"\r\n\r\n")
    except OSError:
        pass  # closed while sending: refused
    try:
        while True:
            data = s.recv(65536)
            if not data:
                break
            answer += data
    except OSError:
        pass
    out.append(answer.split(b"\r\n", 1)[0].decode() or "closed")
    s.close()
print(",".join(out))
PY
)
after=$(rss)
[[ "$answers" =~ ^((HTTP/1.1\ 431\ [A-Za-z\ ]*|closed),?){3}$ ]] &&
  ok "a 1 MB header line is refused while it is read: $answers" || bad "1 MB header line: $answers"
[ "$after" -le $((before * 110 / 100)) ] &&
  ok "memory after three 1 MB header lines: ${after} kB, before ${before} kB" ||
  bad "memory grew from ${before} kB to ${after} kB after three 1 MB header lines"

# A restart keeps every result, and the schema is not made again.
stop_server && ok "SIGTERM ends the server with status 0" || fail=1
start_server "$server" "$out/server2.log" --database "$database" --rate-limit 0 --timeout 1 || exit 1
# A client that starts a request and never finishes it is let go after the read time-out.
port=${base##*:}
started=$(date +%s%N)
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET / HTTP/1.1\r\nHost: x\r\n' >&3
timeout 10 cat <&3 >/dev/null || true
exec 3<&-
waited=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$waited" -lt 5000 ] && ok "a request left unfinished is dropped after the time-out (${waited} ms)" ||
  bad "an unfinished request held the connection ${waited} ms"
[ "$(send 4210 2 Ann)" = 200 ] && has page.html "place 2 of 3" && has page.html "already arrived" &&
  ok "after a restart: the results and the duplicate rule hold" || bad "after restart"
json=$(curl -s "$base/api/scores?skill=novice")
[[ "$json" == *'"name":"","score":50'* ]] && ok "after a restart: Novice kept" || bad "novice after restart: $json"
json=$(curl -s "$base/api/verified?skill=master")
[[ "$json" == *'"name":"Ann"'* ]] && [[ "$json" == *'"name":"Bob"'* ]] &&
  ok "after a restart: the verified results kept" || bad "verified after restart: $json"
stop_server || fail=1

# SIGTERM at any moment of the start, even before the server listens, ends it.
if [ "$kind" = sqlite ]; then
  stuck=0
  for i in $(seq 15); do
    "$server" --listen 127.0.0.1:0 --database "$database" >"$out/early.log" 2>&1 &
    early=$!
    sleep "0.0$((i % 10))"
    kill -TERM "$early" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$early" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$early" 2>/dev/null; then stuck=$((stuck + 1)); kill -KILL "$early"; fi
    wait "$early" 2>/dev/null || true
  done
  [ "$stuck" = 0 ] && ok "SIGTERM during the start ends the server (15 tries)" ||
    bad "SIGTERM during the start left the server running $stuck times in 15"
fi

# The rows themselves: one per distinct line.
if [ "$kind" = postgresql ]; then
  rows=$(psql -X -A -t -d "$database" -c 'SELECT COUNT(*) FROM results')
else
  rows=$(sqlite3 "$out/scores.db" 'SELECT COUNT(*) FROM results' 2>/dev/null || echo "?")
fi
if [ "$rows" = "?" ]; then echo "note: no sqlite3 shell to count rows"; else
  [ "$rows" = 5 ] && ok "5 rows for 5 distinct lines" || bad "$rows rows for 5 distinct lines"; fi
if [ "$kind" = postgresql ]; then
  rows=$(psql -X -A -t -d "$database" -c 'SELECT COUNT(*) FROM verified_results')
else
  rows=$(sqlite3 "$out/scores.db" 'SELECT COUNT(*) FROM verified_results' 2>/dev/null || echo "?")
fi
[ "$rows" = 2 ] && ok "2 verified rows for 2 distinct replays" || bad "$rows verified rows for 2 replays"

[ "$fail" -eq 0 ] && echo "score server on $kind: ok"
exit "$fail"
