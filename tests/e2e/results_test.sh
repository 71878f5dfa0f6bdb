#!/usr/bin/env bash
# Real-window check of the result and Top10 windows on SDL2 under Xvfb, driven with xdotool:
# a saved Squares game with one group left is burst to its end, the result window shows the
# points, bonus and total, takes a typed name with Enter and writes "table.dat"; the Top10
# window shows that result in its first row, and clearing the category with yes empties it.
# Screenshots are kept in the output folder.
# Usage: results_test.sh <game_screen_demo> <program directory> [output folder]
set -euo pipefail
demo="$1"
programdir="$2"
out="${3:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

recordfile="$programdir/recordfile"
data="$out/data"
fresh_demo_data "$data" "$programdir" "$out"

# A Squares game at Expert in progress, score 1000: three balls of one colour at the top left,
# the only group on the board.
{
  printf '1\t1\t1\t1000\t0\t1\t3\t4\t2\t'
  for i in $(seq 0 288); do
    if [ "$i" -lt 3 ]; then printf '0\t'; else printf -- '-1\t'; fi
  done
} | "$recordfile" encode "$data/save0.dat"

fail=0
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT

geometry_of() { xdotool getwindowgeometry --shell "$1"; }
# Waits up to 30 s (a sanitizer build is slow) for a dialog window of client size $1 x $2 and
# prints its id.
wait_for_dialog() {
  local w
  for _ in $(seq 300); do
    for w in $(xdotool search --name " Bubble Drizzler$" 2>/dev/null); do
      eval "$(geometry_of "$w")"
      if [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]; then echo "$w"; return 0; fi
    done
    sleep 0.1
  done
  return 1
}
dialog_gone() {  # width height: true once no dialog of that size is left (up to 15 s)
  local w found
  for _ in $(seq 150); do
    found=0
    for w in $(xdotool search --name " Bubble Drizzler$" 2>/dev/null); do
      eval "$(geometry_of "$w")" 2>/dev/null || continue
      [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ] && found=1
    done
    [ "$found" = 0 ] && return 0
    sleep 0.1
  done
  return 1
}
use() { eval "$(geometry_of "$1")"; wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT; }
click_at() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; }
# How much a region varies (grey standard deviation): 0 for a plain background.
variation() { convert "$(crop "$@")" -colorspace gray -format "%[fx:standard_deviation]" info:; }
# The share of a region's pixels in the Top10 text colour (dark blue 49, 49, 186).
text_share() {
  convert "$(crop "$@")" -fuzz 10% -fill "#00FF00" -opaque "#3131BA" -fill black +opaque "#00FF00" \
    -channel G -separate -format "%[fx:mean]" info:
}
# The left and right edge (window x) of the text-coloured pixels in a row, "0 0" when none.
text_edges() {  # shot x y w h
  local box
  box=$(convert "$(crop "$1" "$4" "$5" "$2" "$3")" -fuzz 10% -fill "#00FF00" -opaque "#3131BA" \
    -fill black +opaque "#00FF00" -format "%@" info: 2>/dev/null)
  [[ "$box" =~ ^([0-9]+)x[0-9]+\+([0-9]+)\+ ]] || { echo "0 0"; return; }
  [ "${BASH_REMATCH[1]}" -eq 0 ] && { echo "0 0"; return; }
  echo "$(($2 + BASH_REMATCH[2])) $(($2 + BASH_REMATCH[2] + BASH_REMATCH[1]))"
}
table_text() { "$recordfile" decode "$data/table.dat" 2>/dev/null || true; }

log="$out/demo.log"
"$demo" squares "$data" >"$log" 2>&1 &
pid=$!
game=$(wait_for_window "Game screen demo") || { echo "FAIL: no game window"; cat "$log"; exit 1; }
for _ in $(seq 300); do grep -q '^group' "$log" && break; sleep 0.1; done
grep -q '^group' "$log" || { echo "FAIL: the saved game never waited for a click"; cat "$log"; exit 1; }
read -r _ gx gy _ cells _ score < <(grep '^group' "$log")
expect "restored group of three" "$cells" "v == 3"
expect "restored score" "$score" "v == 1000"

# Burst the last group: the game ends and the result window opens over it.
use "$game"
click_at "$gx" "$gy"
away
result=$(wait_for_dialog 336 510) || { echo "FAIL: no result window"; cat "$log"; exit 1; }
use "$result"
still_shot result
for caption in "points 115" "bonus 200" "total 280"; do
  set -- $caption
  expect "result window shows the $1" "$(variation result 300 40 18 "$2")" "v > 0.05"
done
expect "the name edit shows a name" "$(variation result 220 30 58 363)" "v > 0.05"

# A name of our own: the proposed one goes, then Enter acts as OK after the button delay.
click_at 168 378
xdotool key --window "$result" End
for _ in $(seq 12); do xdotool key --window "$result" BackSpace; done
xdotool type --window "$result" --delay 60 "Zed"
sleep 0.3
shot named
xdotool key --window "$result" Return
dialog_gone 336 510 && echo "ok: Enter closed the result window" || { echo "FAIL: result window still open"; fail=1; }
line=$(table_text | head -n 1)
echo "table.dat: $line"
IFS=$'\t' read -r date name category total <<<"$line"
expect "entered under the typed name" "$([ "$name" = Zed ] && echo 1 || echo 0)" "v == 1"
expect "entered in category 2 (Squares, Expert)" "$category" "v == 2"
expect "entered with the final score" "${total:-0}" "v > 1000"
expect "dated today" "$([ "$date" = "$(date +%Y-%-m-%-d)" ] && echo 1 || echo 0)" "v == 1"

# The Top10 button of the game screen: the result stands in the first row.
use "$game"
sleep 1
click_at 747 144
away
top10=$(wait_for_dialog 336 540) || { echo "FAIL: no Top10 window"; cat "$log"; exit 1; }
use "$top10"
# Mapped is not yet drawn: under the thread sanitizer the screen can stand still for longer
# than a still shot waits with the game still showing where the Top10 will be (up to 10 s).
for _ in $(seq 20); do
  still_shot top10
  awk -v v="$(text_share top10 180 24 22 115)" 'BEGIN { exit !(v > 0.04) }' && break
  sleep 0.5
done
expect "first row: a name" "$(text_share top10 180 24 22 115)" "v > 0.04"
expect "first row: a score" "$(text_share top10 100 24 218 115)" "v > 0.04"
read -r left right < <(text_edges top10 10 115 316 24)
expect "first row: the name starts at x 22" "$left" "v >= 22 && v <= 26"
expect "first row: the score ends at x 318" "$right" "v >= 312 && v <= 318"
expect "second row empty" "$(text_share top10 296 24 22 146)" "v < 0.005"

# Clear, then yes in the confirmation: the rows empty and the file loses the category.
click_at 269 471
confirm=$(wait_for_dialog 340 300) || { echo "FAIL: no clear confirmation"; cat "$log"; exit 1; }
use "$confirm"
still_shot confirm
expect "confirmation shows its captions" "$(variation confirm 300 100 20 65)" "v > 0.05"
click_at 101 236
dialog_gone 340 300 && echo "ok: yes closed the confirmation" || { echo "FAIL: confirmation still open"; fail=1; }
use "$top10"
away
still_shot cleared
expect "first row empty after the clear" "$(text_share cleared 296 24 22 115)" "v < 0.005"
expect "table.dat holds no result of category 2" "$(table_text | awk -F'\t' '$3 == 2' | wc -l)" "v == 0"

# Close the Top10 window, then leave the new game once its board is at rest (leaving during
# the fill hands the screen over from a tick, which this check is not about).
click_at 165 472
dialog_gone 336 540 && echo "ok: the close button closed the Top10 window" || { echo "FAIL: Top10 still open"; fail=1; }
use "$game"
away
still_shot newgame
close_with_escape "$pid" "$game" || { cat "$log"; fail=1; }
pid=""

[ "$fail" -eq 0 ] && echo "results: ok (screenshots in $out)"
exit "$fail"
