#!/usr/bin/env bash
# Real-window check of the game window's sizes. First starts with no size remembered, each on
# a screen of its own: 1280 x 800, 1920 x 1080 (also with GDK_SCALE=2) and 3840 x 2160; the
# Hexagons game opens at the size that suits the screen, centred, its board painted. Then, on
# 1920 x 1080: the window dragged larger by its bottom-right corner to a size between the
# steps (4 : 3 kept), the - spot hit at its scaled place there (the pointer lands on what is
# drawn under it), Ctrl+plus, Ctrl+minus and Ctrl+0, the Options dialog over a resized game at
# the game's scale, and the size written for the next start.
# Screenshots are kept in the output folder, a folder for each screen.
# Usage: window_size_test.sh <bubble-drizzler> [output folder]
set -euo pipefail
program="$1"
out="${2:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

if [ -z "${BDZ_SIZE_CASE:-}" ]; then
  # Each screen is an Xvfb of its own: the script runs again inside it.
  status=0
  for case in "1280x800 1 800" "1920x1080 1 1008" "1920x1080 2 1440" "3840x2160 1 2016"; do
    read -r screen scale width <<<"$case"
    echo "--- screen $screen, scale $scale"
    BDZ_SIZE_CASE="$case" BDZ_XVFB_SCREEN="${screen}x24" BDZ_IN_XVFB="" \
      "$0" "$program" "$out/$screen-$scale" || status=1
  done
  [ "$status" -eq 0 ] && echo "window sizes: ok (screenshots in $out)"
  exit "$status"
fi

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"
read -r screen scale first <<<"$BDZ_SIZE_CASE"
screen_w=${screen%x*} screen_h=${screen#*x}

bin="$out/bin"
rm -rf "$bin"
mkdir -p "$bin"
exe="$(fresh_program_folder "$program" "$bin")"
prefs="$bin/window.txt"
rm -f "$prefs"  # a first start

fail=0
pid=""
cleanup() { [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true; }
trap cleanup EXIT
die() { echo "FAIL: $1"; [ -f "$out/program.err" ] && cat "$out/program.err"; exit 1; }

# Clicks logical point ($1, $2) of the game window, at its size now.
click_at() {
  xdotool mousemove $((wx + $1 * ww / 800)) $((wy + $2 * ww / 800)) click 1
}
# Waits until the window of width $1 shows its scaled board (black until the first picture).
board_shot() {
  for _ in $(seq 60); do
    painted_shot "$2"
    [ "$(convert "$(crop "$2" $((ww / 2)) $((wh / 2)) $((ww / 25)) $((wh / 25)))" \
      -format "%[fx:mean > 0.05 ? 1 : 0]" info:)" = 1 ] && return 0
    sleep 0.5
  done
  echo "FAIL: no board in $2"
  fail=1
}
sized() {
  win=$(window_of_size "Bubble Drizzler" "$1") || die "no game window of $1"
  settled_geometry "$win"
}

if [ "$scale" = 1 ]; then
  "$exe" 2>"$out/program.err" &
else
  GDK_SCALE="$scale" "$exe" 2>"$out/program.err" &
fi
pid=$!
intro=$(window_of_size "Bubble Drizzler" 400x400) || die "no intro window"
settled_geometry "$intro"
sleep 1
xdotool mousemove $((wx + 200)) $((wy + 380)) click 1
menu=$(window_of_size "Bubble Drizzler" 400x271) || die "no main menu"
settled_geometry "$menu"
sleep 0.5
xdotool mousemove $((wx + 200)) $((wy + 180)) click 1

# The first size: about 70 % of the screen's height, not below what the scale asks, centred
# (what shows of it: the Hexagons board's margin is cut away).
sized "${first}x$((first * 3 / 4))"
expect "first start: ${first} wide, centred across" "$wx" "v == int(($screen_w - $first - int($first / 50)) / 2)"
expect "first start: centred down" "$wy" "v == int(($screen_h - $first * 3 / 4) / 2)"
away
board_shot "$first" first
expect "board full of balls" "$(saturation first $((ww * 3 / 4)) $((wh * 3 / 4)) $((ww / 16)) $((wh / 16)))" "v > 0.3"

if [ "$screen" = 1920x1080 ] && [ "$scale" = 1 ]; then
  # The bottom-right corner dragged 150 right and 50 down: the width leads, 4 : 3 follows.
  left=$wx
  # Taken hold of on the right edge next to the corner, which the rounding cuts away.
  xdotool mousemove $((wx + ww - 3)) $((wy + wh - 25)) mousedown 1
  sleep 0.3
  xdotool mousemove $((wx + ww + 70)) $((wy + wh))
  sleep 0.3
  xdotool mousemove $((wx + ww + 147)) $((wy + wh + 25))
  sleep 0.3
  xdotool mouseup 1
  sized 1156x867
  expect "the corner drag kept the left edge" "$wx" "v == $left"
  away
  board_shot 1156 resized
  # The - spot at its place on a size between the steps: the click lands on the spot.
  click_at 775 250
  sized 800x600
  echo "ok: the - spot at 1156 stepped to 800"
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  for step in "ctrl+plus 1200x900" "ctrl+plus 1440x1080" "ctrl+minus 1200x900" "ctrl+0 800x600"; do
    read -r key size <<<"$step"
    xdotool key --window "$win" "$key"
    sized "$size"
    echo "ok: $key gives $size"
  done
  # Dragged by the left edge to 1000 x 750: the right edge stays.
  right=$((wx + ww))
  sleep 1
  xdotool mousemove $((wx + 18)) $((wy + 300))
  sleep 0.5
  xdotool mousedown 1
  sleep 0.3
  xdotool mousemove $((wx - 100)) $((wy + 300))
  sleep 0.3
  xdotool mousemove $((wx - 183)) $((wy + 300))
  sleep 0.3
  xdotool mouseup 1
  sized 1000x750
  expect "the left-edge drag kept the right edge" "$((wx + ww))" "v == $right"
  away
  board_shot 1000 at1000
  # The Options dialog over it, at the game's scale (351 x 530 at 1.25), centred on it.
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key --window "$win" ctrl+o
  options=$(window_of_size "Options" 439x662) || die "no Options dialog at the game's scale"
  gx=$wx gy=$wy gw=$ww gh=$wh
  settled_geometry "$options"
  expect "Options centred on the game" "$((wx + ww / 2 - gx - gw / 2))" "v >= -2 && v <= 2"
  sleep 1.5
  shot options
  expect "Options painted" "$(brightness options $((ww / 2)) $((wh / 4)) $((ww / 4)) $((wh / 4)))" "v > 0.3"
  xdotool key --window "$options" Escape
  for _ in $(seq 100); do xdotool search --name "Options" >/dev/null 2>&1 || break; sleep 0.1; done
  wx=$gx wy=$gy ww=$gw wh=$gh
fi

# Ended as a desktop ends it; the size it had is written for the next start.
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
expect "exit status" "$status" "v == 0"
[ -f "$prefs" ] && grep -qx "zoom=$ww" "$prefs" && echo "ok: size $ww remembered" ||
  { echo "FAIL: size $ww not remembered: $(cat "$prefs" 2>/dev/null)"; fail=1; }
exit "$fail"
