#!/usr/bin/env bash
# Real-window check that a played game is one replay: a Squares game is played with the mouse
# and the keyboard (Space bursts the cursor's group), paused with P, zoomed in with Ctrl+plus
# and back with Ctrl+0, quit (saved, its replay so far beside the save), started again
# (restored, its replay continued) and played to its end; the result goes into the Top10 with
# its replay in replays/. drizzlesim checks that replay: it reaches its recorded end with the
# score the Top10 holds; and --watch plays it in the game to a result window showing the same
# total as the played game's.
# Usage: replay_game_test.sh <bubble-drizzler> <drizzlesim> <recordfile> [output folder]
set -euo pipefail
program="$1"
drizzlesim="$2"
recordfile="$3"
out="${4:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

rm -rf "$out/folder"
mkdir -p "$out/folder"
rm -f "$out"/*.png
exe="$(fresh_program_folder "$program" "$out/folder")"

pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT
die() { import -window root "$out/failure.png" 2>/dev/null || true; echo "FAIL: $*"; exit 1; }
fail=0

# Starts the program and opens Squares; sets game, gx, gy.
open_squares() {
  "$exe" "$@" 2>>"$out/game.err" &
  pid=$!
  local win
  win=$(window_of_size "Bubble Drizzler" 400x400) || die "no intro window"
  settled_geometry "$win"
  xdotool mousemove $((wx + 200)) $((wy + 380)) click 1
  win=$(window_of_size "Bubble Drizzler" 400x271) || die "no main menu"
  settled_geometry "$win"
  xdotool mousemove $((wx + 200)) $((wy + 140)) click 1
  game=$(window_of_size "Bubble Drizzler" 800x600) || die "no Squares screen"
  settled_geometry "$game"
  gx=$wx gy=$wy
  away
}
at_game() { wx=$gx wy=$gy ww=800 wh=600; }
# Clicks what $2 finds on the board at rest (shot $1); false when it finds nothing.
click_found() {
  at_game
  still_shot "$1"
  local point
  point=$($2 "$1") || return 1
  read -r px py <<<"$point"
  xdotool mousemove $((gx + px)) $((gy + py)) click 1
  away
}
quit_game() {
  xdotool key --window "$game" ctrl+q
  local quit status=0
  quit=$(wait_for_window "^Quit") || die "no quit question"
  xdotool key --window "$quit" Return
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || die "exit status $status"
}
# The id of the result window once it is open, else empty.
result_window() {
  { xdotool search --name " Bubble Drizzler$" 2>/dev/null || true; } | while read -r w; do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "${WIDTH}x$HEIGHT" = 336x510 ] && echo "$w" || true
  done | head -n 1
}

# First run: a burst by mouse, one by keyboard, a pause, a zoom and back, then quit.
open_squares
click_found start find_group || die "no group on the first board"
at_game
still_shot mouse
xdotool key --window "$game" space
still_shot keyboard
xdotool key --window "$game" p
still_shot paused
xdotool key --window "$game" p
xdotool key --window "$game" ctrl+plus
window_of_size "Bubble Drizzler" 1200x900 >/dev/null || die "Ctrl+plus did not zoom to 1200"
xdotool key --window "$game" ctrl+0
window_of_size "Bubble Drizzler" 800x600 >/dev/null || die "Ctrl+0 did not come back to 800"
settled_geometry "$game"
gx=$wx gy=$wy
click_found zoomed find_group || click_found zoomed find_lone_ball || true
at_game
still_shot before-quit
quit_game
[ -s "$out/folder/save0.dat" ] && [ -s "$out/folder/save0.bdzr" ] ||
  die "no save with its replay so far after quitting"
echo "ok: saved with its replay so far"

# Second run: the game comes back as it was left and is played to its end.
open_squares
at_game
still_shot restored
back=$(changed before-quit restored 544 544 29 13)
expect "the board comes back as it was left (pixels that differ)" "$back" "v < 300"
result=""
for turn in $(seq 60); do
  result=$(result_window)
  [ -n "$result" ] && break
  click_found "turn" find_lone_ball || click_found "turn" find_group || true
done
[ -n "$result" ] || result=$(window_of_size " Bubble Drizzler$" 336x510) || die "the game never ended"
settled_geometry "$result"
still_shot played-result
xdotool mousemove $((wx + 168)) $((wy + 378)) click 1
xdotool key --window "$result" End
for _ in $(seq 12); do xdotool key --window "$result" BackSpace; done
xdotool type --window "$result" --delay 60 "Ann Replay"
xdotool key --window "$result" Return
table="$out/folder/table.dat"
for _ in $(seq 100); do [ -s "$table" ] && break; sleep 0.1; done
IFS=$'\t' read -r _ name _ total < <("$recordfile" decode "$table" | head -n 1)
replay=$(ls "$out/folder/replays"/*.bdzr 2>/dev/null | head -n 1 || true)
[ -n "$replay" ] || die "the Top10 result kept no replay"
at_game
quit_game

# drizzlesim plays the replay to the end it records, with the Top10's score.
"$drizzlesim" check-replay "$replay" >"$out/check.txt" || true
cat "$out/check.txt"
expect "drizzlesim: the replay reaches its recorded end" "$(grep -c ': matches$' "$out/check.txt")" "v == 1"
expect "drizzlesim: the score reached is the Top10's ($total)" \
  "$(grep -c "^reached tick [0-9]* score $total " "$out/check.txt")" "v == 1"

# Watched in the game: to a result window with the played game's total.
"$exe" --watch "$replay" 2>>"$out/game.err" &
pid=$!
win=$(window_of_size "Bubble Drizzler" 800x600) || die "no window watching the replay"
xdotool key --window "$win" 5
watched=""
for _ in 1 2 3; do watched=$(window_of_size "^Replay" 336x510) && break; done
[ -n "$watched" ] || die "the watched replay reached no result window"
settled_geometry "$watched"
# The points, bonus and total fields (the name field differs: it says it was a replay), once
# the window's captions have come in (up to a minute: a sanitizer build is slow).
for _ in $(seq 120); do
  still_shot watched-result
  same=$(changed played-result watched-result 276 220 30 95)
  [ "$same" -lt 50 ] && break
  sleep 0.5
done
expect "the watched replay ends on the played game's points and total (pixels that differ)" "$same" "v < 50"
xdotool key --window "$watched" Return
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
status=0
wait "$pid" || status=$?
pid=""
expect "watching ends with status 0" "$status" "v == 0"
[ "$fail" -eq 0 ] && echo "replay game: OK (Top10 $name $total; screenshots in $out)"
exit "$fail"
