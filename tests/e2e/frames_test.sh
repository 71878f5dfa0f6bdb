#!/usr/bin/env bash
# Real-window check of the game screen's frames and of the windows over it, in one packing, on
# SDL2 under Xvfb (no window manager), driven with xdotool:
# - every window carries a title: "Bubble Drizzler" for the screen's own program, "Options —
#   Bubble Drizzler" and the like for the dialogs;
# - after the options window closes the game has the keyboard again: F1 opens the help;
# - at 800, 640 and 512 wide the options, the menu and the Top10 window open at the game's
#   zoom, centred on the game, also after the game was moved;
# - with a dialog open, the panel is whole (its frame and captions as in Squares, the packing
#   the others are compared with) and the pause captions show nowhere beside the dialog;
# - the small logo on the panel shows.
# Screenshots of every step are kept in the output folder (play-W, options-W, menu-W, top10-W).
# Usage: frames_test.sh <game_screen_demo> <packing> <program directory> [output folder]
#        [squares reference folder]
set -euo pipefail
demo="$1"
packing="$2"
programdir="$3"
out="${4:-$(mktemp -d)}"
reference="${5:-}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

data="$out/data"
fresh_demo_data "$data" "$programdir" "$out"

fail=0
pid=""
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
# Game positions are given at 800 wide and scaled to the game's width.
s() { echo $(($1 * ww / 800)); }
click_game() { xdotool mousemove $((wx + $(s "$1"))) $((wy + $(s "$2"))) click 1; }
# The pattern xdotool finds a title by: the plain-text name it reads holds the dash as bytes
# it cannot convert, so the dash matches as anything (the desktop's name holds it whole).
pattern() { echo "^${1// — / .* }\$"; }
# Waits up to 20 s for a window titled $1; sets dialog.
wait_titled() {
  dialog=""
  for _ in $(seq 200); do
    dialog=$(xdotool search --name "$(pattern "$1")" 2>/dev/null | head -n 1) && [ -n "$dialog" ] && return 0
    sleep 0.1
  done
  return 1
}
# Waits until window $1 has size $2 (WxH) and has stopped moving; sets dx dy dw dh.
settled() {
  local last=""
  for _ in $(seq 100); do
    geometry "$1"
    [ "${gw}x${gh}" = "$2" ] && [ "$last" = "$gx,$gy" ] && break
    last="$gx,$gy"
    sleep 0.2
  done
  dx=$gx dy=$gy dw=$gw dh=$gh
}
# Opens the dialog a game button opens and checks its title, size and place: $1 name,
# $2 title, $3 x $4 y of the button at 800, $5 x $6 logical size of the dialog.
open_dialog() {
  local want="$(( ($5 * ww + 400) / 800 ))x$(( ($6 * ww + 400) / 800 ))"
  for _ in $(seq 4); do
    click_game "$3" "$4"
    wait_titled "$2" && break
  done
  [ -n "$dialog" ] || { echo "FAIL: no window titled \"$2\""; cat "$log"; exit 1; }
  settled "$dialog" "$want"
  sleep 0.5
  expect "$1 at the game's zoom" "${dw}x${dh}" "v == \"$want\""
  # Centred on the game: the middles agree to a pixel or two.
  expect "$1 centred on the game (x)" $(( (dx + dw / 2) - (wx + ww / 2) )) "v >= -2 && v <= 2"
  expect "$1 centred on the game (y)" $(( (dy + dh / 2) - (wy + wh / 2) )) "v >= -2 && v <= 2"
}
closed() {  # title
  for _ in $(seq 200); do
    xdotool search --name "$(pattern "$1")" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "FAIL: \"$1\" still open"
  fail=1
}
# The game's part beside the dialog, at the rows of the pause captions, against the same part
# before the pause: darkened evenly, it correlates with it; a caption letter there does not.
beside_dialog() {  # name of the over-game shot
  local top=$(( $(s 220) )) h=$(( $(s 125) )) left=$((dx - wx)) right=$((dx - wx + dw))
  local l r
  l=$(compare -metric NCC "$(crop play-$ww $((left - 4)) $h 0 $top)" "$(crop "$1" $((left - 4)) $h 0 $top)" null: 2>&1 || true)
  r=$(compare -metric NCC "$(crop play-$ww $((ww - right - 4)) $h $((right + 4)) $top)" \
      "$(crop "$1" $((ww - right - 4)) $h $((right + 4)) $top)" null: 2>&1 || true)
  expect "$1: no pause caption left of the dialog" "$l" "v > 0.97"
  expect "$1: no pause caption right of the dialog" "$r" "v > 0.97"
}

case "$packing" in squares) kind=0 ;; hexagons) kind=1 ;; *) kind=2 ;; esac
log="$out/demo.log"
"$demo" "$packing" "$data" >"$log" 2>&1 &
pid=$!
win=$(wait_for_window "Game screen demo") || { echo "FAIL: no window"; cat "$log"; exit 1; }
for _ in $(seq 300); do grep -q '^group' "$log" && break; sleep 0.1; done
grep -q '^group' "$log" || { echo "FAIL: the board never waited for a click"; cat "$log"; exit 1; }
geometry "$win"
wx=$gx wy=$gy ww=$gw wh=$gh
away
painted_shot play-800

# The small logo at (612, 107) shows its blue drop on the panel.
expect "small logo shows" "$(saturation play-800 30 30 625 118)" "v > 0.3"

# The board's left rim runs straight on past the top of the bottom edge (Bubbles' stepped a
# pixel aside there): a strip above it and one below it agree.
case "$kind" in 0) rim=16 edge=547 ;; 1) rim=16 edge=564 ;; *) rim=0 edge=547 ;; esac
expect "left rim straight across the bottom edge" \
  "$(compare -metric AE -fuzz 6% "$(crop play-800 10 4 $rim $((edge - 12)))" "$(crop play-800 10 4 $rim $((edge + 8)))" null: 2>&1 || true)" \
  "v < 4"

# Options over the game: titled, at the game's zoom, centred; then the keyboard comes back.
open_dialog options "Options — Bubble Drizzler" 701 74 351 530
away
painted_shot options-800
beside_dialog options-800
if [ -n "$reference" ] && [ -f "$reference/options-800.png" ]; then
  # The panel beside the dialog, its frame and captions, as whole as in Squares.
  expect "panel whole beside the dialog" \
    "$(compare -metric AE -fuzz 6% "$(crop options-800 220 380 580 0)" \
       "$reference/options-800.png[220x380+580+0]" null: 2>&1 || true)" "v < 300"
fi
xdotool mousemove $((dx + dw * 76 / 351)) $((dy + dh * 471 / 530)) click 1
closed "Options — Bubble Drizzler"
sleep 0.5
away
# No window manager gives the keyboard back: the game must have taken it itself.
xdotool key F1
if wait_titled "Help — Bubble Drizzler"; then
  echo "ok: F1 after the options window opens the help"
  geometry "$dialog"
  xdotool mousemove $((gx + gw * 455 / 600)) $((gy + gh * 444 / 520)) click 1
  closed "Help — Bubble Drizzler"
else
  echo "FAIL: F1 after the options window opened nothing"
  fail=1
fi
sleep 0.5
still_shot play-after-800
expect "panel whole after the dialogs" "$(changed play-800 play-after-800 220 600 580 0)" "v < 300"

# The menu and the Top10 window at every zoom; the options again at the smaller ones.
for zoom in 800 640 512; do
  if [ "$ww" -ne "$zoom" ]; then
    click_game 775 250
    settled "$win" "${zoom}x$((zoom * 3 / 4))"
    wx=$dx wy=$dy ww=$dw wh=$dh
    expect "game zoomed out" "${ww}" "v == $zoom"
    away
    painted_shot "play-$zoom"
    open_dialog "options at $zoom" "Options — Bubble Drizzler" 701 74 351 530
    away
    painted_shot "options-$zoom"
    beside_dialog "options-$zoom"
    xdotool mousemove $((dx + dw * 76 / 351)) $((dy + dh * 471 / 530)) click 1
    closed "Options — Bubble Drizzler"
    sleep 0.5
  fi
  open_dialog "menu at $zoom" "Menu — Bubble Drizzler" 701 208 400 271
  away
  painted_shot "menu-$zoom"
  beside_dialog "menu-$zoom"
  # The item of the game being played closes the menu and the game goes on.
  xdotool mousemove $((dx + dw / 2)) $((dy + dh * (135 + 40 * kind) / 271)) click 1
  closed "Menu — Bubble Drizzler"
  sleep 0.5
  open_dialog "Top10 at $zoom" "Top 10 — Bubble Drizzler" 747 144 336 540
  away
  painted_shot "top10-$zoom"
  beside_dialog "top10-$zoom"
  xdotool mousemove $((dx + dw * 150 / 336)) $((dy + dh * 455 / 540)) click 1
  closed "Top 10 — Bubble Drizzler"
  sleep 0.5
done

# A game moved aside keeps its dialogs on it.
xdotool windowmove "$win" 40 60
sleep 0.5
geometry "$win"
wx=$gx wy=$gy ww=$gw wh=$gh
open_dialog "options over the moved game" "Options — Bubble Drizzler" 701 74 351 530
away
still_shot options-moved
xdotool mousemove $((dx + dw * 76 / 351)) $((dy + dh * 471 / 530)) click 1
closed "Options — Bubble Drizzler"

[ "$fail" -eq 0 ] && echo "frames ($packing): ok (screenshots in $out)"
[ "$fail" -eq 0 ] || cat "$log"
exit "$fail"
