#!/usr/bin/env bash
# Real-window check of one game screen on SDL2 under Xvfb, driven with xdotool: the board fills
# with balls, a group lights up under the pointer, a click bursts it and the score shows, the
# miss counter shows its balls, the help button pauses under a darkening overlay, the zoom
# spots shrink the window to 640 x 480 and back; Esc leaves with a save, and the next start
# shows the same board. Screenshots are kept in the output folder.
# Usage: game_screen_test.sh <game_screen_demo> <packing> <program directory> [output folder]
set -euo pipefail
demo="$1"
packing="$2"
programdir="$3"
out="${4:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

case "$packing" in squares) kind=0 ;; hexagons) kind=1 ;; bubbles) kind=2 ;; *) exit 2 ;; esac
# The demo's data folder: the generated pictures and sounds, and the save it writes.
data="$out/data"
fresh_demo_data "$data" "$programdir" "$out"

fail=0
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT

start() {  # log name: starts the demo, waits for its window and for the board to wait for a click
  log="$out/$1.log"
  "$demo" "$packing" "$data" >"$log" 2>&1 &
  pid=$!
  win=$(wait_for_window "Game screen demo") || true
  [ -n "$win" ] || { echo "FAIL: no window"; cat "$log"; exit 1; }
  for _ in $(seq 300); do grep -q '^group' "$log" && break; sleep 0.1; done
  grep -q '^group' "$log" || { echo "FAIL: the board never waited for a click"; cat "$log"; exit 1; }
  read -r _ gx gy _ _ _ score < <(grep '^group' "$log")
  geometry
}
# SDL parks a shaped window off the screen (at -1000, -1000) while it gives a new size its
# shape, which a sanitizer build on a loaded machine may take seconds for: wait until it is back.
geometry() {
  for _ in $(seq 100); do
    eval "$(xdotool getwindowgeometry --shell "$win")"
    [ "$X" != -1000 ] && break
    sleep 0.1
  done
  wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
}

start first
away
painted_shot full
# The board (inside its frame) is covered with coloured balls.
expect "board full of balls" "$(saturation full 520 500 40 30)" "v > 0.4"
expect "miss counter shows balls" "$(saturation full 120 26 688 388)" "v > 0.3"
expect "panel beside the board" "$(saturation full 150 40 620 140)" "v > 0.1"

# A group under the pointer lights up.
xdotool mousemove $((wx + gx)) $((wy + gy))
sleep 0.5
shot hover
expect "group highlighted under the pointer" "$(changed full hover 60 60 $((gx - 30)) $((gy - 30)))" "v > 100"

# A click bursts it: its lowest ball's place empties and the score shows more than 0.
xdotool click 1
sleep 0.3
away
still_shot burst
expect "burst cell is empty" "$(saturation burst 20 20 $((gx - 10)) $((gy - 10)))" "v < 0.3"
expect "score digits changed" "$(shot_until_changed burst full 200 40 580 270 100)" "v > 100"

# The zoom-out spot shrinks the window to 640 x 480, the zoom-in spot brings it back.
xdotool mousemove $((wx + 775)) $((wy + 250)) click 1
sleep 1
geometry
expect "zoomed out width" "$ww" "v == 640"
expect "zoomed out height" "$wh" "v == 480"
away
# The resized window shows black until its first scaled frame; a sanitizer build is slow to it.
for _ in $(seq 30); do
  painted_shot zoomed
  [ "$(convert "$(crop zoomed 400 380 32 24)" -format "%[fx:mean > 0.05 ? 1 : 0]" info:)" = 1 ] && break
  sleep 0.5
done
expect "zoomed board full of balls" "$(saturation zoomed 400 380 32 24)" "v > 0.35"
xdotool mousemove $((wx + 620)) $((wy + 48)) click 1
sleep 1
geometry
expect "zoomed back in width" "$ww" "v == 800"
expect "zoomed back in height" "$wh" "v == 600"
away
painted_shot unzoomed

# The help button pauses the game: the board darkens under the overlay and the captions show.
# The help window opens centred on the screen; the panel's right edge stays in view.
xdotool mousemove $((wx + 700)) $((wy + 17)) click 1
for _ in $(seq 200); do help=$(xdotool search --name ' Bubble Drizzler$' 2>/dev/null | head -n 1) && [ -n "$help" ] && break; sleep 0.1; done
away
# The overlay shows at the game's next tick, which a sanitizer build on a loaded machine may be
# seconds late for.
for _ in $(seq 20); do
  sleep 0.5
  shot paused
  paused=$(awk -v a="$(brightness paused 80 80 712 100)" -v b="$(brightness unzoomed 80 80 712 100)" 'BEGIN { print a / b }')
  awk -v v="$paused" 'BEGIN { exit !(v < 0.8) }' && break
done
expect "pause darkens the game" "$paused" "v < 0.8"
# Its OK closes it and the game takes keys again.
if [ -n "${help:-}" ]; then
  eval "$(xdotool getwindowgeometry --shell "$help")"
  xdotool mousemove $((X + 455)) $((Y + 444)) click 1
  for _ in $(seq 200); do xdotool search --name ' Bubble Drizzler$' >/dev/null 2>&1 || break; sleep 0.1; done
fi

# Esc leaves for another screen: the game saves itself and the program ends.
close_with_escape "$pid" "$win" || { cat "$log"; fail=1; }
pid=""
left=$(sed -n 's/^left with score //p' "$log")
expect "left with a score" "${left:-0}" "v > 0"
[ -s "$data/save$kind.dat" ] && echo "ok: save$kind.dat written" || { echo "FAIL: no save$kind.dat"; fail=1; }

# Opening the same game again shows the board that was left, with its score.
start second
away
still_shot again
expect "score restored" "$score" "v == ${left:-0}"
expect "same board after coming back" "$(changed burst again 540 540 20 20)" "v < 200"
close_with_escape "$pid" "$win" || { cat "$log"; fail=1; }
pid=""

[ "$fail" -eq 0 ] && echo "game screen $packing: ok (screenshots in $out)"
exit "$fail"
