#!/usr/bin/env bash
# Real-window check of the larger zoom steps and the remembered window, on a 1920 x 1280
# screen: a Hexagons game zoomed by its + spot from 800 x 600 to 1200 x 900, 1600 x 1200 and
# the largest the screen holds, 1704 x 1278 (a fifth press changes nothing), each step's picture the 800 picture scaled (balls, letters
# and frames where they belong), the - spot reached at its scaled place; the window moved and
# the game quit; the next start opens the game at the remembered zoom and place, and a place
# on no screen is centred at the start after.
# Screenshots are kept in the output folder.
# Usage: zoom_test.sh <bubble-drizzler> [output folder]
set -euo pipefail
program="$1"
out="${2:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# 1600 x 1200 needs a screen that holds it.
export BDZ_XVFB_SCREEN="${BDZ_XVFB_SCREEN:-1920x1280x24}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

bin="$out/bin"
rm -rf "$bin"
rm -f "$out"/*.png
mkdir -p "$bin"
exe="$(fresh_program_folder "$program" "$bin")"
prefs="$bin/window.txt"

fail=0
pid=""
cleanup() { [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true; }
trap cleanup EXIT
die() { echo "FAIL: $1"; [ -f "$out/program.err" ] && cat "$out/program.err"; exit 1; }

read -r screen_w screen_h < <(xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
[ "$screen_w" -ge 1600 ] && [ "$screen_h" -ge 1200 ] || die "screen ${screen_w}x$screen_h is too small"

# The id of the mapped window named $1 with one of the client sizes "WxH" that follow, waiting
# up to 20 s.
window_sized() {
  local name="$1" w
  shift
  for _ in $(seq 200); do
    for w in $(xdotool search --name "$name" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      for size in "$@"; do
        [ "${WIDTH}x$HEIGHT" = "$size" ] && { echo "$w"; return 0; }
      done
    done
    sleep 0.1
  done
  return 1
}
# The window's place and size once it has come to rest: SDL parks a shaped window off the
# screen (at -1000, -1000) while it gives the new size its shape, then puts it back.
geometry() {
  local last=""
  for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$1")"
    [ "$X,$Y,$WIDTH,$HEIGHT" = "$last" ] && [ "$X" != -1000 ] && break
    last="$X,$Y,$WIDTH,$HEIGHT"
    sleep 0.2
  done
  wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
}
# Clicks logical point ($2, $3) of the game window at zoom width $1.
click_at() {
  xdotool mousemove $((wx + $2 * $1 / 800)) $((wy + $3 * $1 / 800)) click 1
}

# Starts the program, skips the intro and chooses Hexagons; sets win to the game window.
start_hexagons() {
  "$exe" 2>"$out/program.err" &
  pid=$!
  local intro menu
  intro=$(window_sized "Bubble Drizzler" 400x400) || die "no intro window"
  geometry "$intro"
  for _ in $(seq 50); do
    sleep 0.3
    shot intro
    [ "$(convert "$out/intro.png" -format "%[fx:mean.b > 0.15 ? 1 : 0]" info:)" = 1 ] && break
  done
  xdotool mousemove $((wx + 200)) $((wy + 380)) click 1
  menu=$(window_sized "Bubble Drizzler" 400x271) || die "no main menu"
  geometry "$menu"
  sleep 0.5
  xdotool mousemove $((wx + 200)) $((wy + 180)) click 1
}

# Quits by the quit button and Enter in the confirmation, at zoom width $1.
quit_game() {
  local zoom="$1" confirm status=0
  click_at "$zoom" 771 18
  confirm=$(window_sized "" 340x300 $((340 * zoom / 800))x$((300 * zoom / 800))) ||
    die "no quit confirmation"
  sleep 1.5
  xdotool windowfocus --sync "$confirm" 2>/dev/null || true
  xdotool key --window "$confirm" Return
  # A sanitizer build on a loaded machine takes its time over the zoomed pictures.
  for _ in $(seq 400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && die "still running 20 s after the quit was confirmed"
  wait "$pid" || status=$?
  pid=""
  expect "exit status" "$status" "v == 0"
}

# --- First run: a size (800) but no place yet; the game opens at 800 x 600, centred.
start_hexagons
win=$(window_sized "Bubble Drizzler" 800x600) || die "no game screen"
geometry "$win"
expect "first start: centred across" "$wx" "v == int((1920 - 800 - 16) / 2)"
away
painted_shot z800

# The + spot, at its place at each step.
zoom=800
for next in 1200 1600 1704; do
  click_at "$zoom" 775 60
  win=$(window_sized "Bubble Drizzler" "${next}x$((next * 3 / 4))") || die "no ${next}-wide window"
  geometry "$win"
  zoom=$next
  expect "$next step centred across" "$wx" "v == int((1920 - $next - int($next / 50)) / 2)"
  expect "$next step centred down" "$wy" "v == int((1280 - $next * 3 / 4) / 2)"
  away
  # The resized window shows black until its first scaled frame; a sanitizer build is slow to it.
  for _ in $(seq 60); do
    painted_shot "z$next"
    [ "$(convert "$(crop "z$next" 400 380 32 24)" -format "%[fx:mean > 0.05 ? 1 : 0]" info:)" = 1 ] &&
      break
    sleep 0.5
  done
done
# Nothing larger fits the screen: + leaves the window as it is.
click_at 1704 775 60
sleep 1
geometry "$win"
expect "no step past 1704" "$ww" "v == 1704"
click_at 1704 775 250
win=$(window_sized "Bubble Drizzler" 1600x1200) || die "the - spot at 1704 did not step to 1600"
geometry "$win"

# Each step is the 800 picture, larger: scaled back down to 800 x 600 it matches the 800
# picture closely. At 1200 each picture starts on a whole screen pixel, up to half a pixel from
# where a scaled whole would put it, so that step matches less closely; a picture one logical
# pixel out of place already differs by about 0.17.
for z in 1200 1600; do
  limit=$([ "$z" = 1200 ] && echo 0.13 || echo 0.04)
  convert "$out/z$z.png" -filter box -resize 800x600\! "$out/z$z.down.png"
  diff=$({ compare -metric RMSE "$(crop z800 560 580 16 10)" "$out/z$z.down.png[560x580+16+10]" \
    null: 2>&1 || true; } | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
  expect "$z picture is the 800 picture scaled (RMSE)" "$diff" "v < $limit"
  # The balls keep their crisp edges: the board's strongest edges stay strong.
  edges=$(convert "$out/z$z.down.png[520x520+40+30]" -colorspace gray -morphology edge diamond:1 \
    -format "%[fx:mean]" info:)
  edges800=$(convert "$(crop z800 520 520 40 30)" -colorspace gray -morphology edge diamond:1 \
    -format "%[fx:mean]" info:)
  expect "$z board keeps most of its edge contrast ($edges vs $edges800)" \
    "$(awk -v a="$edges" -v b="$edges800" 'BEGIN { print a / b }')" "v > 0.8"
done

# The - spot at its place on the 1600 window, then the window moved by hand.
click_at 1600 775 250
win=$(window_sized "Bubble Drizzler" 1200x900) || die "the - spot did not step to 1200"
geometry "$win"
expect "- spot at 1600 steps to 1200" "$ww" "v == 1200"
xdotool windowmove "$win" 140 90
sleep 0.5
geometry "$win"
expect "moved across" "$wx" "v == 140"
quit_game 1200
if [ -f "$prefs" ]; then
  echo "ok: preferences written: $(tr '\n' ' ' <"$prefs")"
  grep -qx "zoom=1200" "$prefs" || { echo "FAIL: zoom not remembered"; fail=1; }
  grep -qx "x=140" "$prefs" && grep -qx "y=90" "$prefs" || { echo "FAIL: place not remembered"; fail=1; }
else
  echo "FAIL: no $prefs"; fail=1
fi

# --- Second run: the game opens at 1200 x 900 where it was left, and input maps there.
start_hexagons
win=$(window_sized "Bubble Drizzler" 1200x900) || die "the game did not open at the remembered 1200 x 900"
geometry "$win"
expect "reopened across" "$wx" "v == 140"
expect "reopened down" "$wy" "v == 90"
away
for _ in $(seq 60); do
  painted_shot reopened
  [ "$(convert "$(crop reopened 400 380 32 24)" -format "%[fx:mean > 0.05 ? 1 : 0]" info:)" = 1 ] && break
  sleep 0.5
done
expect "reopened board full of balls" "$(saturation reopened 600 570 48 36)" "v > 0.35"
click_at 1200 775 250
win=$(window_sized "Bubble Drizzler" 800x600) || die "the - spot at 1200 did not step to 800"
geometry "$win"
click_at 800 775 60
win=$(window_sized "Bubble Drizzler" 1200x900) || die "the + spot at 800 did not step to 1200"
geometry "$win"
quit_game 1200

# --- Third run: a place on no screen (a display that has gone) is centred.
sed -i 's/^x=.*/x=5000/' "$prefs"
start_hexagons
win=$(window_sized "Bubble Drizzler" 1200x900) || die "no 1200-wide game on the third start"
geometry "$win"
expect "off-screen place centred across" "$wx" "v == int((1920 - 1200 - 24) / 2)"
expect "off-screen place centred down" "$wy" "v == int((1280 - 900) / 2)"
quit_game 1200
grep -qx "x=$wx" "$prefs" || { echo "FAIL: the centred place was not remembered"; fail=1; }

[ "$fail" -eq 0 ] && echo "zoom: ok (screenshots in $out)"
exit "$fail"
