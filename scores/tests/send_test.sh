#!/usr/bin/env bash
# The whole way of a result, in a real window under Xvfb: a game built against a score server
# on the loopback address is played to its end, the result is entered in the Top10 under a
# typed name, and the Top10 window's send button is pressed. The address the game opens goes
# to a stand-in xdg-open (first in PATH, where SDL looks for it) that fetches it; the page
# tells the place, and the server's leaderboard then holds that name and score.
# Usage: send_test.sh GAME_SCREEN_DEMO PROGRAM_DIR SERVER LISTEN OUTPUT-FOLDER
set -euo pipefail
demo="$1"
programdir="$2"
server="$3"
listen="$4"
out="$5"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../tests/e2e/lib.sh"
xvfb_reexec "$@"

recordfile="$programdir/recordfile"
data="$out/data"
fresh_demo_data "$data" "$programdir" "$out"
rm -f "$out"/opened.* "$out/scores.db"*

# The server, on the address the game was built with.
"$server" --listen "$listen" --database "sqlite:$out/scores.db" >"$out/server.log" 2>&1 &
server_pid=$!
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  kill "$server_pid" 2>/dev/null || true
}
trap cleanup EXIT
base="http://$listen"
for _ in $(seq 100); do curl -s "$base/healthz" >/dev/null 2>&1 && break; sleep 0.1; done
[ "$(curl -s "$base/healthz")" = ok ] || { echo "FAIL: no score server on $listen"; cat "$out/server.log"; exit 1; }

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

# A Squares game at Expert in progress, score 1000, with one group of three left.
{
  printf '1\t1\t1\t1000\t0\t1\t3\t4\t2\t'
  for i in $(seq 0 288); do
    if [ "$i" -lt 3 ]; then printf '0\t'; else printf -- '-1\t'; fi
  done
} | "$recordfile" encode "$data/save0.dat"

fail=0
geometry_of() { xdotool getwindowgeometry --shell "$1"; }
wait_for_dialog() {  # width height: the id of a dialog window of that client size (up to 30 s)
  local w
  for _ in $(seq 300); do
    for w in $(xdotool search --name " Bubble Drizzler$" 2>/dev/null); do
      eval "$(geometry_of "$w")" 2>/dev/null || continue
      if [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]; then echo "$w"; return 0; fi
    done
    sleep 0.1
  done
  return 1
}
use() { eval "$(geometry_of "$1")"; wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT; }
click_at() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; }

log="$out/demo.log"
"$demo" squares "$data" >"$log" 2>&1 &
pid=$!
game=$(wait_for_window "Game screen demo") || { echo "FAIL: no game window"; cat "$log"; exit 1; }
for _ in $(seq 300); do grep -q '^group' "$log" && break; sleep 0.1; done
read -r _ gx gy _ < <(grep '^group' "$log") || { echo "FAIL: the saved game never waited for a click"; exit 1; }

# Burst the last group; the result window takes the name.
use "$game"
click_at "$gx" "$gy"
away
result=$(wait_for_dialog 336 510) || { echo "FAIL: no result window"; cat "$log"; exit 1; }
use "$result"
still_shot result
click_at 168 378
xdotool key --window "$result" End
for _ in $(seq 12); do xdotool key --window "$result" BackSpace; done
xdotool type --window "$result" --delay 60 "Ann Send"
sleep 0.3
xdotool key --window "$result" Return
for _ in $(seq 100); do [ -s "$data/table.dat" ] && break; sleep 0.1; done
IFS=$'\t' read -r _ name category total < <("$recordfile" decode "$data/table.dat" | head -n 1)
expect "entered in the Top10 as Ann Send" "$([ "$name" = "Ann Send" ] && echo 1 || echo 0)" "v == 1"
expect "in Squares Expert" "$category" "v == 2"

# The Top10 window, and its send button.
use "$game"
sleep 1
click_at 747 144
away
top10=$(wait_for_dialog 336 540) || { echo "FAIL: no Top10 window"; cat "$log"; exit 1; }
use "$top10"
still_shot top10
click_at 60 471
for _ in $(seq 150); do [ -f "$out/opened.status" ] && break; sleep 0.1; done
[ -f "$out/opened.status" ] || { echo "FAIL: the send button opened no address"; fail=1; }
url=$(cat "$out/opened.url" 2>/dev/null || true)
echo "opened: ${url:0:80}..."
expect "the address goes to the score server" \
  "$([[ "$url" == "$base/cgi-bin/gameres.pl?g=bdz&e="* ]] && echo 1 || echo 0)" "v == 1"
expect "the server answered 200" "$(cat "$out/opened.status" 2>/dev/null || echo 0)" "v == 200"
# The page shows the score with thousands separators.
shown=$(echo "$total" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')
grep -qF "Ann Send</span>, $shown points, Expert: place 1 of 1" "$out/opened.html" &&
  echo "ok: the page tells the place: Ann Send, $shown points, Expert: place 1 of 1" ||
  { echo "FAIL: page: $(grep -o '<h1>.*' "$out/opened.html" || echo none)"; fail=1; }
json=$(curl -s "$base/api/scores?skill=expert")
echo "leaderboard: $json"
expect "the leaderboard holds the name and the score" \
  "$([[ "$json" == *"{\"place\":1,\"name\":\"Ann Send\",\"score\":$total,"* ]] && echo 1 || echo 0)" "v == 1"

# Close the Top10 window, then leave the new game once its board is at rest.
use "$top10"
click_at 165 472
for _ in $(seq 150); do
  xwininfo -id "$top10" >/dev/null 2>&1 || break
  sleep 0.1
done
use "$game"
away
still_shot newgame
close_with_escape "$pid" "$game" || fail=1
pid=""

[ "$fail" -eq 0 ] && echo "send: ok (screenshots in $out)"
exit "$fail"
