#!/usr/bin/env bash
# Real-window check of the dialogs over a game screen on SDL2 under Xvfb, driven with xdotool:
# the options window opens over the paused game, effects go off and the speed moves, OK keeps
# both (the window opened again shows them); the help window opens and closes with OK, also
# over the game zoomed out to 640 and 512 (the help window zooms with it); the quit button
# answered no lets the game go on, answered yes ends the program with status 0. Screenshots
# of the options, help and quit windows over the game are kept in the output folder.
# Usage: dialogs_test.sh <game_screen_demo> <program directory> [output folder]
set -euo pipefail
demo="$1"
programdir="$2"
out="${3:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

data="$out/data"
fresh_demo_data "$data" "$programdir" "$out"

fail=0
pid=""
# The demo ends on SIGTERM; one that does not within 2 s is stopped outright.
cleanup() {
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}
trap cleanup EXIT

geometry() {  # window: sets gx gy gw gh
  eval "$(xdotool getwindowgeometry --shell "$1")"
  gx=$X gy=$Y gw=$WIDTH gh=$HEIGHT
}
# Clicks at a position of the game window, or of the dialog when one is open.
click_game() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; }
click_dialog() { xdotool mousemove $((dx + $1)) $((dy + $2)) click 1; }
# Clicks the game at (x, y) and waits for a dialog over it (the ball button's delay comes
# first), then for its content to settle; sets dialog dx dy dw dh. A click that a loaded
# machine delivered before the game had taken its new size is repeated, up to 4 times over
# 40 s (a sanitizer build is slow); the game, disabled under an opening dialog, drops it.
open_dialog() {  # name x y
  dialog=""
  for _ in $(seq 4); do
    # Straight from wherever the pointer is, the zoom spot of a game just zoomed out from
    # under it included: the first move there leaves a control for the button.
    click_game "$2" "$3"
    for _ in $(seq 100); do
      dialog=$(xdotool search --name ' Bubble Drizzler$' 2>/dev/null | head -n 1) && [ -n "$dialog" ] && break
      sleep 0.1
    done
    [ -n "$dialog" ] && break
  done
  [ -n "$dialog" ] || { echo "FAIL: no dialog opened ($1)"; cat "$log"; exit 1; }
  sleep 1
  geometry "$dialog"
  dx=$gx dy=$gy dw=$gw dh=$gh
}
# Waits up to 20 s for the dialog to close.
closed_dialog() {
  for _ in $(seq 200); do
    xdotool search --name ' Bubble Drizzler$' >/dev/null 2>&1 || { echo "ok: $1 closed"; return 0; }
    sleep 0.1
  done
  echo "FAIL: $1 still open"
  fail=1
}
# A screenshot of the game window with the dialog over it, and of the dialog alone.
shots() {
  away
  import -window root -crop "${ww}x${wh}+${wx}+${wy}" +repage "$out/$1-over-game.png"
  import -window root -crop "${dw}x${dh}+${dx}+${dy}" +repage "$out/$1.png"
}

log="$out/demo.log"
"$demo" squares "$data" >"$log" 2>&1 &
pid=$!
win=$(wait_for_window "Game screen demo") || true
[ -n "$win" ] || { echo "FAIL: no window"; cat "$log"; exit 1; }
for _ in $(seq 300); do grep -q '^group' "$log" && break; sleep 0.1; done
grep -q '^group' "$log" || { echo "FAIL: the board never waited for a click"; cat "$log"; exit 1; }
geometry "$win"
wx=$gx wy=$gy ww=$gw wh=$gh
away
import -window root -crop "${ww}x${wh}+${wx}+${wy}" +repage "$out/game.png"

# Options: the effects box (the fourth switch) goes off, the speed moves to the last position.
open_dialog options 701 74
expect "options window size" "${dw}x${dh}" 'v == "351x530"'
# The desktop's name is UTF-8 with its dash; the legacy Latin-1 name, for window managers that
# read only that one, has a hyphen instead of the dash's UTF-8 bytes.
legacy=$(xprop -id "$dialog" WM_NAME 2>/dev/null || true)
expect "legacy window name in Latin-1" \
  "$([ "$legacy" = 'WM_NAME(STRING) = "Options - Bubble Drizzler"' ] && echo 1 || echo 0)" "v == 1"
modern=$(xprop -id "$dialog" _NET_WM_NAME 2>/dev/null || true)
expect "desktop window name in UTF-8" \
  "$([ "$modern" = '_NET_WM_NAME(UTF8_STRING) = "Options — Bubble Drizzler"' ] && echo 1 || echo 0)" "v == 1"
# Over the paused game: its part beside the dialog is darkened (at the game's next tick, which
# a sanitizer build on a loaded machine may be seconds late for).
for _ in $(seq 20); do
  shots options
  paused=$(awk -v a="$(brightness options-over-game 100 150 20 30)" -v b="$(brightness game 100 150 20 30)" 'BEGIN { print a / b }')
  awk -v v="$paused" 'BEGIN { exit !(v < 0.8) }' && break
  sleep 0.5
done
expect "game paused under the options" "$paused" "v < 0.8"
click_dialog 83 171
click_dialog 265 232
shots options-changed
expect "effects box unticked" "$(changed options options-changed 26 26 70 158)" "v > 50"
expect "speed bar moved" "$(changed options options-changed 125 26 153 220)" "v > 50"
click_dialog 76 471
closed_dialog options
sleep 0.5
# Opened again, the window shows what OK kept.
open_dialog "options again" 701 74
shots options-again
expect "effects still off" "$(changed options-changed options-again 26 26 70 158)" "v < 20"
expect "speed kept" "$(changed options-changed options-again 125 26 153 220)" "v < 20"
click_dialog 266 471
closed_dialog "options again"

# Help: opens over the game, OK closes it.
sleep 0.5
open_dialog help 701 18
expect "help window size" "${dw}x${dh}" 'v == "600x520"'
shots help
# The rules fill the text area with dark-blue writing on the light background.
expect "help text shown" "$(brightness help 540 250 20 100)" "v < 0.9"
click_dialog 455 444
closed_dialog help

# The game zoomed out, to 640 and then 512 wide: the help window opens zoomed alike.
for zoom in 640x480:480x416 512x384:384x333; do
  game_size=${zoom%%:*} help_size=${zoom##*:}
  click_game $((775 * ww / 800)) $((250 * ww / 800))
  # The new size comes first, the new place after it: wait until both have settled (SDL
  # parks a shaped window at -1000, -1000 while it reshapes it).
  last=""
  for _ in $(seq 100); do
    sleep 0.2
    geometry "$win"
    [ "${gw}x${gh}" = "$game_size" ] && [ "$last" = "$gx,$gy" ] && [ "$gx" != -1000 ] && break
    last="$gx,$gy"
  done
  wx=$gx wy=$gy ww=$gw wh=$gh
  expect "game zoomed out" "${ww}x${wh}" "v == \"$game_size\""
  # The game's positions scale with it.
  open_dialog "help at $ww" $((701 * ww / 800)) $((18 * ww / 800))
  # The window is resized after it has opened: give a loaded machine time to show it.
  for _ in $(seq 50); do
    [ "${dw}x${dh}" = "$help_size" ] && break
    sleep 0.2
    geometry "$dialog"
    dx=$gx dy=$gy dw=$gw dh=$gh
  done
  expect "help window zoomed with the game" "${dw}x${dh}" "v == \"$help_size\""
  shots "help-$ww"
  click_dialog $((455 * dw / 600)) $((444 * dw / 600))
  closed_dialog "help at $ww"
  sleep 0.5
done

# Quit, answered no: the game goes on (at 512 wide).
open_dialog quit $((771 * ww / 800)) $((18 * ww / 800))
shots quit
click_dialog $((250 * dw / 340)) $((232 * dw / 340))
closed_dialog "quit (no)"
sleep 1
kill -0 "$pid" 2>/dev/null && echo "ok: the game goes on after no" || { echo "FAIL: ended after no"; fail=1; }

# Quit, answered yes: the game saves itself and the program ends with status 0.
open_dialog "quit again" $((771 * ww / 800)) $((18 * ww / 800))
click_dialog $((66 * dw / 340)) $((232 * dw / 340))
status=""
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: still running 30 s after yes"
  fail=1
else
  status=0
  wait "$pid" || status=$?
  pid=""
  expect "exit status after yes" "$status" "v == 0"
fi

[ "$fail" -eq 0 ] && echo "dialogs: ok (screenshots in $out)"
[ "$fail" -eq 0 ] || cat "$log"
exit "$fail"
