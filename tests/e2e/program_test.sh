#!/usr/bin/env bash
# Real-window check of the game program as a player meets it, from a fresh program folder
# without record files and from another working directory: the intro shows and a click
# closes it, the main menu shows its three games, Hexagons is chosen and its board fills, a
# click bursts a group and the score changes, the game's menu switches to Bubbles (Hexagons
# is left with a save), the quit button and Enter in its confirmation end the program
# cleanly with its settings and both saves written.
# Screenshots are kept in the output folder.
# Usage: program_test.sh <bubble-drizzler> <recordfile> [output folder]
set -euo pipefail
program="$1"
recordfile="$2"
out="${3:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

# A program folder of its own: the executable copied (the record files go next to it), the
# generated pictures and sounds linked.
bin="$out/bin"
rm -rf "$bin" "$out/elsewhere"
rm -f "$out"/*.png
mkdir -p "$bin" "$out/elsewhere"
exe="$(fresh_program_folder "$program" "$bin")"

fail=0
pid=""
cleanup() { [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true; }
trap cleanup EXIT

die() { echo "FAIL: $1"; [ -f "$out/program.err" ] && cat "$out/program.err"; exit 1; }
# The id of the mapped window named $1 with the client size $2 x $3, waiting up to 20 s.
window_sized() {
  local w
  for _ in $(seq 200); do
    for w in $(xdotool search --name "$1" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$WIDTH" = "$2" ] && [ "$HEIGHT" = "$3" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
geometry() { settled_geometry "$1"; }

# Start from elsewhere: the program finds its data next to itself, not in the working folder.
(cd "$out/elsewhere" && exec "$exe") 2>"$out/program.err" &
pid=$!

# The intro: 400 x 400, deep indigo.
win=$(window_sized "Bubble Drizzler" 400 400) || die "no intro window"
geometry "$win"
# The picture shows once the prototypes have loaded, which a sanitizer build takes seconds for.
for _ in $(seq 50); do
  sleep 0.3
  shot intro
  [ "$(convert "$out/intro.png" -format "%[fx:mean.b > 0.15 ? 1 : 0]" info:)" = 1 ] && break
done
expect "intro is deep indigo (blue over red)" \
  "$(convert "$(crop intro 300 60 50 20)" -format "%[fx:mean.b - mean.r]" info:)" "v > 0.1"
# The intro closes on the press; the release, as a player's comes, after it has gone.
xdotool mousemove $((wx + 200)) $((wy + 380)) mousedown 1

# The main menu with its three games.
win=$(window_sized "Bubble Drizzler" 400 271) || die "no main menu after a click on the intro"
sleep 0.2
xdotool mouseup 1
geometry "$win"
away
painted_shot menu
for item in 0 1 2; do
  expect "menu item $item shows its caption" "$(saturation menu 200 30 100 $((125 + 40 * item)))" "v > 0.3"
done

# Hexagons, by a click on its caption.
xdotool mousemove $((wx + 200)) $((wy + 180)) click 1
win=$(window_sized "Bubble Drizzler" 800 600) || die "no game screen after choosing Hexagons"
geometry "$win"
away
painted_shot filled
expect "board full of balls" "$(saturation filled 520 500 40 30)" "v > 0.4"

# A group to burst: two balls of one colour one above the other. Each cell of a column is
# averaged to one pixel (odd columns sit half a cell lower), and equal neighbours agree.
target=""
for col in $(seq 0 16); do
  x=$((29 + 32 * col))
  y=$((13 + (col % 2) * 16))
  mapfile -t cells < <(convert "$(crop filled 32 544 $x $y)" -scale '1x17!' -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p')
  for row in $(seq 15 -1 0); do
    read -r r1 g1 b1 <<<"${cells[$row]}"
    read -r r2 g2 b2 <<<"${cells[$((row + 1))]}"
    d=$(( (r1 > r2 ? r1 - r2 : r2 - r1) + (g1 > g2 ? g1 - g2 : g2 - g1) + (b1 > b2 ? b1 - b2 : b2 - b1) ))
    if [ "$d" -le 6 ]; then target="$((x + 16)) $((y + 32 * row + 32))"; break 2; fi
  done
done
[ -n "$target" ] || die "no two equal neighbours found on the board"
read -r tx ty <<<"$target"
echo "bursting the group at $tx, $ty"
xdotool mousemove $((wx + tx)) $((wy + ty))
sleep 0.4
xdotool click 1
sleep 0.3
away
still_shot burst
expect "score box changed" "$(changed filled burst 200 40 580 270)" "v > 100"

# The game's menu button opens the menu over the game; Bubbles replaces Hexagons.
xdotool mousemove $((wx + 684)) $((wy + 191)) click 1
menu=$(window_sized "" 400 271) || die "no menu over the game"
geometry "$menu"
away
shot menu_over_game
xdotool mousemove $((wx + 200)) $((wy + 220))
sleep 0.3
xdotool click 1
for _ in $(seq 100); do [ -s "$bin/save1.dat" ] && break; sleep 0.1; done
[ -s "$bin/save1.dat" ] && echo "ok: Hexagons left with a save" || { echo "FAIL: no save1.dat"; fail=1; }
win=$(window_sized "Bubble Drizzler" 800 600) || die "no Bubbles screen"
geometry "$win"
away
painted_shot bubbles
expect "Bubbles board full of balls" "$(saturation bubbles 520 500 40 30)" "v > 0.4"
expect "a new board, not the Hexagons one" "$(changed burst bubbles 520 500 40 30)" "v > 5000"
windows=$(xdotool search --name "Bubble Drizzler" 2>/dev/null | while read -r w; do
  eval "$(xdotool getwindowgeometry --shell "$w")"; [ "$WIDTH" = 800 ] && echo "$w"; done | wc -l)
expect "one game screen left" "$windows" "v == 1"

# The end, as a player quits: the quit button, then Enter in the confirmation (yes after the
# buttons' half-second delay). The game is saved on the way out.
xdotool mousemove $((wx + 771)) $((wy + 18)) click 1
confirm=$(window_sized "" 340 300) || die "no quit confirmation"
geometry "$confirm"
away
# Once the caption letters have dropped into place.
sleep 1.5
shot quit_confirmation
xdotool windowfocus --sync "$confirm" 2>/dev/null || true
xdotool key --window "$confirm" Return
start=$(date +%s%N)
# Two seconds from the moment the confirmation acts.
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: still running 2 s after the quit was confirmed"; fail=1
else
  status=0
  wait "$pid" || status=$?
  pid=""
  expect "exit status" "$status" "v == 0"
  echo "ended $(( ($(date +%s%N) - start) / 1000000 )) ms after Enter"
fi
files="state0.dat save1.dat save2.dat"
for f in $files; do
  if "$recordfile" decode "$bin/$f" >"$out/$f.txt" 2>&1; then
    echo "ok: $f decodes: $(head -c 60 "$out/$f.txt" | tr '\t\n' '  ')"
  else
    echo "FAIL: $f missing or does not decode"; cat "$out/$f.txt"; fail=1
  fi
done
# The Bubbles game was left with no points, so the next start does not reopen it.
expect "settings reopen no game" "$(cut -f1 "$out/state0.dat.txt")" "v == -1"
[ -e "$out/elsewhere/state0.dat" ] && { echo "FAIL: record file in the working folder"; fail=1; }

[ "$fail" -eq 0 ] && echo "program: ok (screenshots in $out)"
exit "$fail"
