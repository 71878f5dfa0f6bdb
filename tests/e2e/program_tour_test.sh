#!/usr/bin/env bash
# Real-window tour of the game program through every dialog, as a player meets them: a saved
# Squares game one miss from its end is restored; the options, the Top10, the menu over the
# game, the help and the restart question each open by their key and close with Esc; a click
# on a lone ball ends the game and the result window opens; Enter pressed again and again on
# it (as a held key repeats) answers once: the window closes half a second after the first
# press and the Top10 table holds one result; Ctrl+Q and Enter end the program with status 0
# and nothing on stderr but what the game says itself.
# Built with the address sanitizer (scripts/test.sh runs it so, label "leaks"), the end also
# proves that the program leaks nothing of its own: LeakSanitizer makes the status non-zero
# and prints its report, and only the libraries' fixed leaks are suppressed (tests/lsan.supp).
# Usage: program_tour_test.sh <bubble-drizzler> <recordfile> [output folder]
set -euo pipefail
program="$1"
recordfile="$2"
out="${3:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

bin="$out/bin"
rm -rf "$bin" "$out"/*.png
mkdir -p "$bin"
exe="$(fresh_program_folder "$program" "$bin")"

fail=0
pid=""
cleanup() { [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true; }
trap cleanup EXIT
die() { echo "FAIL: $1"; cat "$out/tour.err"; exit 1; }

# A Squares game in progress with one miss left on a full board of two colours in a
# checkerboard: every ball is alone, so any click is a miss, and the batch that follows has
# no room. Values: in progress, speed, skill, score, bonus, colours, misses left, miss reload,
# the colour of each slot, then the slot of each of the 289 cells.
{
  printf '1\t1\t0\t100\t0\t2\t1\t4\t0\t1\t'
  for row in $(seq 0 16); do
    for col in $(seq 0 16); do printf '%d\t' $(((row + col) % 2)); done
  done
} >"$out/save0.txt"
"$recordfile" encode "$bin/save0.dat" <"$out/save0.txt"

window_sized() {
  local w
  for _ in $(seq 300); do
    for w in $(xdotool search --name "$1" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$WIDTH" = "$2" ] && [ "$HEIGHT" = "$3" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || true; }
keys() { xdotool key --delay 60 "$@"; sleep 0.2; }
# The dialog over the game, by the start of its title; waits up to $2 tenths of a second.
wait_dialog() {
  dialog=""
  for _ in $(seq "${2:-300}"); do
    dialog=$(xdotool search --name "^$1" 2>/dev/null | head -n 1) && [ -n "$dialog" ] && return 0
    sleep 0.1
  done
  return 1
}
wait_gone() {
  for _ in $(seq 300); do
    xdotool search --name "^$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# Opens a dialog by its key in the game window and closes it with Esc.
open_and_escape() {
  local opener="$1" title="$2"
  # A key that came while the game was still disabled under the dialog closed before is
  # pressed again, up to 3 times.
  for _ in 1 2 3; do
    focus "$game"
    keys "$opener"
    wait_dialog "$title" 100 && break
  done
  [ -n "$dialog" ] || { echo "FAIL: $opener opened no $title window"; fail=1; return 0; }
  sleep 0.8
  focus "$dialog"
  keys Escape
  if wait_gone "$title"; then echo "ok: $title opened by $opener, closed by Esc"; else
    echo "FAIL: $title still open after Esc"; fail=1
  fi
  sleep 0.5
}

"$exe" 2>"$out/tour.err" &
pid=$!
win=$(window_sized "Bubble Drizzler" 400 400) || die "no intro window"
settled_geometry "$win"
xdotool mousemove $((wx + 200)) $((wy + 380)) click 1
win=$(window_sized "Bubble Drizzler" 400 271) || die "no main menu"
settled_geometry "$win"
away
painted_shot menu
xdotool mousemove $((wx + 200)) $((wy + 140)) click 1
game=$(window_sized "Bubble Drizzler" 800 600) || die "no Squares screen"
settled_geometry "$game"
gx=$wx gy=$wy
away
painted_shot restored

open_and_escape ctrl+o "Options"
open_and_escape ctrl+t "Top 10"
open_and_escape ctrl+m "Menu"
open_and_escape F1 "Help"
open_and_escape ctrl+n "Restart"

# A lone ball: the last miss, a batch without room, the end of the game.
xdotool mousemove $((gx + 301)) $((gy + 285))
sleep 0.5
xdotool click 1
wait_dialog "Game over" 600 || die "no result window after the last miss"
result="$dialog"
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$result")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/result.png"
focus "$result"
# Enter again and again for two seconds, as a held key repeats; the first press counts.
start=$(date +%s%N)
xdotool key --delay 100 --repeat 20 Return 2>/dev/null &
presser=$!
closed=""
for _ in $(seq 60); do
  xdotool search --name "^Game over" >/dev/null 2>&1 || { closed=$(( ($(date +%s%N) - start) / 1000000 )); break; }
  sleep 0.05
done
wait "$presser" || true
if [ -n "$closed" ]; then
  echo "result window closed $closed ms after the first Enter"
  expect "the result window closes while Enter still comes" "$closed" "v < 1800"
else
  echo "FAIL: the result window still open 3 s after the first of repeated Enters"; fail=1
fi
for _ in $(seq 100); do [ -s "$bin/table.dat" ] && break; sleep 0.1; done
"$recordfile" decode "$bin/table.dat" >"$out/table.txt" 2>&1 || { echo "FAIL: table.dat"; cat "$out/table.txt"; fail=1; }
expect "one result in the Top10 table" "$(grep -c $'\t' "$out/table.txt" || true)" "v == 1"

# The repeated Enter may have minimised the game (Enter does on the game screen).
xdotool windowmap "$game" 2>/dev/null || true
sleep 0.5
focus "$game"
keys ctrl+q
wait_dialog "Quit" 300 || die "Ctrl+Q opened no question"
sleep 1
focus "$dialog"
keys Return
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && die "still running 30 s after the quit was answered"
status=0
wait "$pid" || status=$?
pid=""
echo "exit status $status"
expect "exit status" "$status" "v == 0"
if grep -qE 'Sanitizer|ERROR: |runtime error' "$out/tour.err"; then
  echo "FAIL: a sanitizer report:"; cat "$out/tour.err"; fail=1
fi

[ "$fail" -eq 0 ] && echo "program tour: ok (screenshots in $out)"
exit "$fail"
