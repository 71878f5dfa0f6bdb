#!/usr/bin/env bash
# Real-window check of the sprite effects on SDL2 under Xvfb (dummy audio device): before the
# caption drops there are fragments but no letters; later the letters stand still in their
# row and fragments still burst below them. Esc ends the demo with exit code 0.
set -euo pipefail
demo="$1"
out="${2:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

fail=0
shot() {  # name: a screenshot of the demo window's client area
  import -window root -crop "400x300+${wx}+${wy}" +repage "$out/$1.png"
}
ink() {  # shot x y w h -> per cent of pixels in the area that are not the background colour
  convert "$out/$1.png" -crop "${4}x${5}+${2}+${3}" +repage -fuzz 3% -fill white -opaque "#CCCCFF" \
    -fill black +opaque white -colorspace gray -format "%[fx:100*(1-mean)]" info:
}
expect() {  # description, awk condition on $1
  if ! awk -v v="$2" "BEGIN { exit !($3) }"; then echo "FAIL: $1 ($2)"; fail=1; fi
}

"$demo" > "$out/demo.log" 2>&1 &
pid=$!
win=$(wait_for_window "Effects demo") || true
[ -n "$win" ] || { echo "FAIL: no demo window"; kill "$pid" 2>/dev/null; exit 1; }
# SDL makes a shaped window at (-1000, -1000) and moves it to its place with its first shape,
# which a sanitizer build on a loaded machine may take a while for.
for _ in $(seq 100); do
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$X" != -1000 ] && break
  sleep 0.1
done
wx=$X wy=$Y

# The window shows while the prototypes load (no animation yet). The fragments start with
# the first tick, the caption drops one second later.
early_fragments=0
early_late=0
for _ in $(seq 50); do
  shot early
  # A shot taken once the demo said it shows the caption may hold it (a slow build).
  grep -q "caption shown" "$out/demo.log" && early_late=1
  early_fragments=$(ink early 40 170 320 100)
  awk -v v="$early_fragments" 'BEGIN { exit !(v > 0.5) }' && break
  sleep 0.1
done
# While the caption drops, letters pass through the area above their row.
sleep 1.0
falling=0
for i in $(seq 15); do
  shot "dropping$i"
  above=$(ink "dropping$i" 100 0 200 80)
  if awk -v v="$above" 'BEGIN { exit !(v > 1) }'; then falling=1; cp "$out/dropping$i.png" "$out/dropping.png"; break; fi
done
[ "$falling" -eq 1 ] || { echo "FAIL: no letter seen dropping"; fail=1; }
rm -f "$out"/dropping[0-9]*.png
sleep 2.5
shot rest1
sleep 0.4
shot rest2

# The caption row (7 letters of 25 pixels centred on 400: x 112 to 287, y 90 to 120).
early_caption=$(ink early 100 85 200 40)
rest_caption=$(ink rest1 100 85 200 40)
if [ "$early_late" -eq 0 ]; then
  expect "no letters before the caption drops" "$early_caption" "v < 1"
else
  echo "note: the first shot with fragments came after the caption was shown"
fi
expect "the caption's letters in their row" "$rest_caption" "v > 10"
# At rest the letters no longer move: the caption row is the same in two shots.
moved=$(compare -metric AE "$out/rest1.png[200x40+100+85]" "$out/rest2.png[200x40+100+85]" null: 2>&1 || true)
expect "letters at rest between two shots" "$moved" "v == 0"
# Fragments burst in the lower part of the window all the time.
expect "fragments early" "$early_fragments" "v > 0.5"
# Fragments are short-lived, so one shot on a loaded machine may fall between bursts: the
# busiest of a few shots over a second counts.
later_fragments=$(ink rest1 40 170 320 100)
for i in $(seq 8); do
  awk -v v="$later_fragments" 'BEGIN { exit !(v > 0.5) }' && break
  sleep 0.15
  shot "later$i"
  later_fragments=$(awk -v a="$later_fragments" -v b="$(ink "later$i" 40 170 320 100)" \
    'BEGIN { print (b > a ? b : a) }')
done
rm -f "$out"/later[0-9]*.png
expect "fragments later" "$later_fragments" "v > 0.5"
# Nothing strays into the top-left corner area.
expect "background elsewhere" "$(ink rest1 20 20 60 40)" "v < 0.5"

close_with_escape "$pid" "$win" || { cat "$out/demo.log"; fail=1; }
[ "$fail" -eq 0 ] && echo "effects: ok (caption $rest_caption % ink, screenshots in $out)"
exit "$fail"
