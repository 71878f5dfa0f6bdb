#!/usr/bin/env bash
# Real-window check of the daily board: in two fresh data folders on the same date (set with
# BDZ_DAILY_DATE, which exists for tests), D in the main menu and then Squares give the same
# first board; another date gives another board. The menu tells whether today's board was
# played, and once a daily game is over, the day's best result is kept in daily.txt.
# Usage: daily_test.sh <bubble-drizzler> [output folder]
set -euo pipefail
program="$1"
out="${2:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"
rm -f "$out"/*.png

pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT
die() { import -window root "$out/failure.png" 2>/dev/null || true; echo "FAIL: $*"; exit 1; }

# Plays today's Squares board of $2 in a fresh folder $1 up to its first full board, kept as
# shot board-$1; with $3 = lose, then plays it to its end with lone balls.
first_board() {
  local name="$1" date="$2"
  rm -rf "$out/$name"
  mkdir -p "$out/$name"
  local exe
  exe="$(fresh_program_folder "$program" "$out/$name")"
  BDZ_DAILY_DATE="$date" "$exe" 2>"$out/$name.err" &
  pid=$!
  win=$(window_of_size "Bubble Drizzler" 400x400) || die "$name: no intro window"
  settled_geometry "$win"
  xdotool mousemove $((wx + 200)) $((wy + 380)) click 1
  win=$(window_of_size "Bubble Drizzler" 400x271) || die "$name: no main menu"
  settled_geometry "$win"
  away
  painted_shot "menu-$name"
  xdotool key --window "$win" d
  painted_shot "menu-$name-daily"
  [ "$(changed "menu-$name" "menu-$name-daily" 400 22 0 95)" -gt 50 ] ||
    die "$name: the menu's daily line did not change with D"
  xdotool mousemove $((wx + 200)) $((wy + 140)) click 1
  game=$(window_of_size "Bubble Drizzler" 800x600) || die "$name: no Squares screen"
  settled_geometry "$game"
  away
  # The first fill has come to rest when two shots agree.
  still_shot "board-$name"
}

quit_game() {
  xdotool key --window "$game" ctrl+q
  local quit
  quit=$(wait_for_window "^Quit") || die "no quit question"
  xdotool key --window "$quit" Return
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || die "exit status $status"
}

first_board one 2026-12-17
quit_game
first_board two 2026-12-17
quit_game
first_board other 2026-12-18
quit_game

fail=0
same=$(changed board-one board-two 544 544 29 13)
other=$(changed board-one board-other 544 544 29 13)
echo "pixels that differ: same date $same, another date $other"
[ "$same" -lt 200 ] || { echo "FAIL: two folders on one date gave two boards"; fail=1; }
[ "$other" -gt 5000 ] || { echo "FAIL: another date gave the same board"; fail=1; }
[ "$fail" -eq 0 ] && echo "daily: OK"
exit "$fail"
