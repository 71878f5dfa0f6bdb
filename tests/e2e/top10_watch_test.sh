#!/usr/bin/env bash
# Real-window check of watching a Top10 result: a table with a result whose replay lies in
# replays/ (named from its line, as the game names it) and one without. In the Squares game the
# Top10 shows the first in the watch colour; a click on it leaves the game and plays the replay
# to the result window that says it was a replay; OK brings the Squares game back. The table
# is unchanged, and the program ends normally.
# Usage: top10_watch_test.sh <bubble-drizzler> <drizzlesim> <program directory> [output folder]
set -euo pipefail
program="$1"
drizzlesim="$2"
programdir="$3"
out="${4:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

rm -rf "$out/folder" "$out/rec"
mkdir -p "$out/folder/replays" "$out/rec"
rm -f "$out"/*.png
exe="$(fresh_program_folder "$program" "$out/folder")"
"$drizzlesim" play --packing squares --skill novice --games 1 --seed 3 --bot random \
  --record "$out/rec" >"$out/rec/played.txt"
replay="$(ls "$out"/rec/*.bdzr | head -n 1)"
score=$(sed -n 's/^game 1 score \([0-9]*\) .*/\1/p' "$out/rec/played.txt")
line="2026-12-17	Bot	1	$score"
crc=$(printf '%s' "$line" | python3 -c '
import sys
c = 0xFFFFFFFF
for x in sys.stdin.buffer.read():
    c ^= x << 24
    for _ in range(8):
        c = ((c << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if c & 0x80000000 else (c << 1) & 0xFFFFFFFF
print("%08x" % (c ^ 0xFFFFFFFF))')
cp "$replay" "$out/folder/replays/1-$score-$crc.bdzr"
printf '%s\n2026-12-16\tAnn\t1\t5\n' "$line" | "$programdir/recordfile" encode "$out/folder/table.dat"
cp "$out/folder/table.dat" "$out/table.before"

fail=0
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT
die() { import -window root "$out/failure.png" 2>/dev/null || true; echo "FAIL: $*"; exit 1; }

"$exe" 2>"$out/run.err" &
pid=$!
win=$(window_of_size "Bubble Drizzler" 400x400) || die "no intro window"
settled_geometry "$win"
xdotool mousemove $((wx + 200)) $((wy + 380)) click 1
win=$(window_of_size "Bubble Drizzler" 400x271) || die "no main menu"
settled_geometry "$win"
xdotool mousemove $((wx + 200)) $((wy + 140)) click 1
game=$(window_of_size "Bubble Drizzler" 800x600) || die "no Squares screen"
settled_geometry "$game"
xdotool key --window "$game" ctrl+t
top=$(window_of_size "^Top 10" 336x540) || die "no Top10 window"
settled_geometry "$top"
still_shot top10
# The first row holds the result with a replay. A click that comes while the new window does
# not take input yet is clicked again, as a person would.
xdotool mousemove $((wx + 150)) $((wy + 125))
for _ in 1 2 3; do
  xdotool click 1
  for _ in $(seq 50); do xdotool search --name "^Top 10" >/dev/null 2>&1 || break; sleep 0.1; done
  xdotool search --name "^Top 10" >/dev/null 2>&1 || break
done
# The replay's game screen: the fastest speed, pressed until the result shows (the screen is
# new, and a key may come before it takes input), as a viewer would press it again.
result=""
for _ in $(seq 24); do
  for w in $(xdotool search --name "Bubble Drizzler" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "${WIDTH}x$HEIGHT" = 800x600 ] && xdotool key --window "$w" 5 2>/dev/null || true
  done
  # Up to 20 s each round, four minutes in all: a bot's game on a loaded machine.
  result=$(window_of_size "^Replay" 336x510) && break
done
[ -n "$result" ] || die "the replay was not played to its result"
settled_geometry "$result"
still_shot result
xdotool key --window "$result" Return
sleep_until_gone() { for _ in $(seq 100); do xdotool search --name "^Replay" >/dev/null 2>&1 || return 0; sleep 0.1; done; return 1; }
sleep_until_gone || die "the result window stays"
game=$(window_of_size "Bubble Drizzler" 800x600) || die "no game screen after the replay"
settled_geometry "$game"
still_shot back
cmp -s "$out/folder/table.dat" "$out/table.before" || { echo "FAIL: the table changed"; fail=1; }
xdotool key --window "$game" ctrl+q
quit=$(wait_for_window "^Quit") || die "no quit question"
xdotool key --window "$quit" Return
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat "$out/run.err"; fail=1; }
[ "$fail" -eq 0 ] && echo "top10 watch: OK"
exit "$fail"
