#!/usr/bin/env bash
# A real game's replay, the whole way, in a real window under Xvfb: the game is started with
# --score-server naming a score server on the loopback address (SQLite, or a PostgreSQL
# server started for the check), a Squares game is played with the mouse to its end (lone
# balls clicked until a batch no longer fits), the result is entered under a typed name, and
# the Top10 window's send button is pressed. The game posts the result's replay itself; the
# page it opens (a stand-in xdg-open fetches it) is the verified result's, and the server's
# verified board holds the name with the score the game entered in its Top10.
# With "daily" as the sixth argument the game is today's daily board (D in the main menu), and
# the result window's own Send button posts it: the page opened is the verified result's, on
# today's daily board, and the server's daily boards hold it.
# Usage: replay_send_test.sh BUBBLE-DRIZZLER SERVER RECORDFILE sqlite|postgresql OUTPUT-FOLDER
#        [daily]
set -euo pipefail
program="$1"
server="$2"
recordfile="$3"
kind="$4"
out="$5"
mode="${6:-top10}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../tests/e2e/lib.sh"
source "$here/server_lib.sh"
xvfb_reexec "$@"

rm -rf "$out/folder" "$out"/opened.* "$out"/*.png
mkdir -p "$out/folder"
pg=""
server_pid=""
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  if [ -n "$pg" ]; then "$here/pg_instance.sh" stop "$pg"; fi
}
trap cleanup EXIT
die() { import -window root "$out/failure.png" 2>/dev/null || true; echo "FAIL: $*"; exit 1; }

if [ "$kind" = postgresql ]; then
  { read -r pg; read -r database; } < <("$here/pg_instance.sh" start)
else
  database="sqlite:$out/scores.db"
  rm -f "$out/scores.db"*
fi
start_server "$server" "$out/server.log" --database "$database" || exit 1

# The stand-in browser: fetches the address it is given, as a browser would.
mkdir -p "$out/bin"
cat >"$out/bin/xdg-open" <<STANDIN
#!/bin/sh
printf '%s\n' "\$1" >"$out/opened.url"
curl -s -o "$out/opened.html" -w '%{http_code}' "\$1" >"$out/opened.status.part"
mv "$out/opened.status.part" "$out/opened.status"
STANDIN
chmod +x "$out/bin/xdg-open"
export PATH="$out/bin:$PATH"

exe="$(fresh_program_folder "$program" "$out/folder")"
"$exe" --score-server "$base" 2>"$out/game.err" &
pid=$!
win=$(window_of_size "Bubble Drizzler" 400x400) || die "no intro window"
settled_geometry "$win"
xdotool mousemove $((wx + 200)) $((wy + 380)) click 1
win=$(window_of_size "Bubble Drizzler" 400x271) || die "no main menu"
settled_geometry "$win"
if [ "$mode" = daily ]; then
  away
  painted_shot menu
  xdotool key --window "$win" d
  painted_shot menu-daily
  [ "$(changed menu menu-daily 400 22 0 95)" -gt 50 ] || die "the menu's daily line did not change with D"
fi
xdotool mousemove $((wx + 200)) $((wy + 140)) click 1
game=$(window_of_size "Bubble Drizzler" 800x600) || die "no Squares screen"
settled_geometry "$game"
gx=$wx gy=$wy
away

# Lone balls clicked on a board at rest: each a miss, and soon a batch that no longer fits.
result=""
for turn in $(seq 60); do
  result=$({ xdotool search --name " Bubble Drizzler$" 2>/dev/null || true; } | while read -r w; do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "${WIDTH}x$HEIGHT" = 336x510 ] && echo "$w" || true
  done | head -n 1)
  [ -n "$result" ] && break
  wx=$gx wy=$gy ww=800 wh=600
  still_shot "turn"
  point=$(find_lone_ball turn || find_group turn || true)
  [ -n "$point" ] || continue
  read -r px py <<<"$point"
  xdotool mousemove $((gx + px)) $((gy + py)) click 1
  away
done
[ -n "$result" ] || result=$(window_of_size " Bubble Drizzler$" 336x510) || die "the game never ended"
echo "the game ended after $turn turns"
settled_geometry "$result"
still_shot result
xdotool mousemove $((wx + 168)) $((wy + 378)) click 1
xdotool key --window "$result" End
for _ in $(seq 12); do xdotool key --window "$result" BackSpace; done
name="Ann Replay"
[ "$mode" = daily ] && name="Ann Daily"
xdotool type --window "$result" --delay 60 "$name"
sleep 0.3
table="$out/folder/table.dat"
top10=""
if [ "$mode" = daily ]; then
  # The result window of a daily board: OK, Send, Cancel; Send enters and posts.
  still_shot result-daily
  xdotool mousemove $((wx + 168)) $((wy + 440)) click 1
else
  xdotool key --window "$result" Return
fi
for _ in $(seq 100); do [ -s "$table" ] && break; sleep 0.1; done
[ -s "$table" ] || die "no Top10 table written"
ls "$out/folder/replays"/*.bdzr >/dev/null 2>&1 || die "the result kept no replay"

if [ "$mode" != daily ]; then
  # The Top10 window, and its send button.
  wx=$gx wy=$gy ww=800 wh=600
  sleep 1
  xdotool mousemove $((gx + 747)) $((gy + 144)) click 1
  away
  top10=$(window_of_size " Bubble Drizzler$" 336x540) || die "no Top10 window"
  settled_geometry "$top10"
  still_shot top10
  xdotool mousemove $((wx + 60)) $((wy + 471)) click 1
fi
for _ in $(seq 300); do [ -f "$out/opened.status" ] && break; sleep 0.1; done
fail=0
[ -f "$out/opened.status" ] || { echo "FAIL: the send opened no page"; fail=1; }
url=$(cat "$out/opened.url" 2>/dev/null || true)
echo "opened: $url"
expect "the page is the verified result's on the score server" \
  "$([[ "$url" =~ ^$base/verified/[0-9]+$ ]] && echo 1 || echo 0)" "v == 1"
expect "the server answered 200" "$(cat "$out/opened.status" 2>/dev/null || echo 0)" "v == 200"
grep -q "$name</span>, .* points, Novice, Squares: verified" "$out/opened.html" &&
  echo "ok: the page: $(grep -o '<h1>.*</h1>' "$out/opened.html" | sed 's/<[^>]*>//g')" ||
  { echo "FAIL: page: $(grep -o '<h1>.*' "$out/opened.html" || echo none)"; fail=1; }
# The score the server reached by playing the replay is the one the game entered.
IFS=$'\t' read -r _ name _ total < <("$recordfile" decode "$table" | head -n 1)
json=$(curl -s "$base/api/verified?skill=novice")
echo "Top10: $name $total; verified board: $json"
expect "the verified board holds the name and the Top10's score" \
  "$([[ "$json" == *"\"name\":\"$name\",\"score\":$total,"* ]] && echo 1 || echo 0)" "v == 1"
if [ "$mode" = daily ]; then
  json=$(curl -s "$base/api/daily")
  echo "today's daily boards: $json"
  expect "today's Squares Novice daily board holds it" \
    "$([[ "$json" == *"\"today\":true,"*"{\"packing\":\"squares\",\"skill\":\"novice\",\"results\":[{\"place\":1,\"name\":\"$name\",\"score\":$total,"* ]] && echo 1 || echo 0)" "v == 1"
  grep -q "daily board" "$out/opened.html" && echo "ok: the result page names its daily board" ||
    { echo "FAIL: the result page names no daily board"; fail=1; }
  [ -s "$out/folder/replays/daily-1.bdzr" ] && echo "ok: the day's best kept its replay" ||
    { echo "FAIL: no replays/daily-1.bdzr"; fail=1; }
fi

if [ -n "$top10" ]; then
  settled_geometry "$top10"
  xdotool mousemove $((wx + 165)) $((wy + 472)) click 1
  for _ in $(seq 150); do xwininfo -id "$top10" >/dev/null 2>&1 || break; sleep 0.1; done
fi
# Quit as a player does: Ctrl+Q, and Yes to the question.
xdotool key --window "$game" ctrl+q
quit=$(wait_for_window "^Quit") || die "no quit question"
xdotool key --window "$quit" Return
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
status=0
wait "$pid" || status=$?
pid=""
expect "the game ends with status 0" "$status" "v == 0"
stop_server || fail=1
[ "$fail" -eq 0 ] && echo "replay send on $kind: ok (screenshots in $out)"
exit "$fail"
