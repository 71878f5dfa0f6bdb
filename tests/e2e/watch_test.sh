#!/usr/bin/env bash
# Real-window check of watching a replay: drizzlesim records a bot's Squares game, and
# `bubble-drizzler --watch FILE` plays it in the game screen with the player's input off (a
# click on the board bursts nothing), paused with P, sped up with 5, to the result window that
# says it was a replay; OK ends the program with status 0 and nothing written to the Top10 or
# a save. A damaged replay and one that does not reach its recorded end are each told in one
# line on stderr, with status 2, before any window opens.
# Usage: watch_test.sh <bubble-drizzler> <drizzlesim> [output folder]
set -euo pipefail
program="$1"
drizzlesim="$2"
out="${3:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

rm -rf "$out/folder" "$out/rec"
mkdir -p "$out/folder" "$out/rec"
rm -f "$out"/*.png
game="$(fresh_program_folder "$program" "$out/folder")"
"$drizzlesim" play --packing squares --skill master --games 1 --seed 7 --record "$out/rec" >/dev/null
replay="$(ls "$out"/rec/*.bdzr | head -n 1)"
"$drizzlesim" check-replay "$replay" | grep -q ': matches$'

fail=0
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT

# Refused before any window: a damaged file, and one that claims an end it does not reach.
head -c 30 "$replay" >"$out/rec/damaged.bdzr"
python3 - "$replay" "$out/rec/claimed.bdzr" <<'PY'
import sys
b = bytearray(open(sys.argv[1], 'rb').read())
# The score of the end record is the second number after its type byte; one more point, and
# the checksum made right again.
body = b[:-4]
i = 13
end = None
while i < len(body):
    t = body[i]; start = i; i += 1
    def varint():
        global i
        v = 0; s = 0
        while True:
            x = body[i]; i += 1; v |= (x & 0x7F) << s; s += 7
            if not x & 0x80: return v
    if t == 1: varint(); varint()
    elif t == 2: varint(); end = i; varint(); i += 1
    else: i += 5 if t in (3, 4) else 0
body[end] ^= 1  # a score it never reached (the low bit of its first byte)
c = 0xFFFFFFFF
for x in body:
    c ^= x << 24
    for _ in range(8):
        c = ((c << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if c & 0x80000000 else (c << 1) & 0xFFFFFFFF
c ^= 0xFFFFFFFF
open(sys.argv[2], 'wb').write(bytes(body) + c.to_bytes(4, 'little'))
PY
for bad in damaged claimed; do
  status=0
  "$game" --watch "$out/rec/$bad.bdzr" >"$out/$bad.out" 2>"$out/$bad.err" || status=$?
  lines=$(wc -l <"$out/$bad.err")
  if [ "$status" -ne 2 ] || [ "$lines" -ne 1 ] || ! grep -q "cannot watch" "$out/$bad.err"; then
    echo "FAIL: --watch of the $bad replay: status $status, stderr: $(cat "$out/$bad.err")"
    fail=1
  else
    echo "told: $(cat "$out/$bad.err")"
  fi
done

"$game" --watch "$replay" >"$out/watch.out" 2>"$out/watch.err" &
pid=$!
win=$(window_of_size "Bubble Drizzler" 800x600) || { echo "FAIL: no game window"; exit 1; }
settled_geometry "$win"
# The pointer on the board and a click there: the replay's game, not the player's.
read -r cx cy <<<"$(cell_point 8 8)"
xdotool mousemove $((wx + cx)) $((wy + cy))
xdotool click 1
# P pauses: two shots a while apart agree.
xdotool key --window "$win" p
still_shot paused
xdotool key --window "$win" p
# The fastest speed to the end.
xdotool key --window "$win" 5
# The result window, named for a replay (up to a minute: a bot's game of 7,712 ticks).
result=""
for _ in 1 2 3; do
  result=$(window_of_size "^Replay" 336x510) && break
done
if [ -z "$result" ]; then
  echo "FAIL: no result window saying it was a replay"
  fail=1
else
  settled_geometry "$result"
  still_shot result
  xdotool key --window "$result" Return
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
fi
status=0
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: still running after the replay's result"
  fail=1
else
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat "$out/watch.err"; fail=1; }
fi
for f in table.dat save0.dat save0.bdzr replays; do
  if [ -e "$out/folder/$f" ]; then echo "FAIL: watching wrote $f"; fail=1; fi
done
[ "$fail" -eq 0 ] && echo "watch: OK"
exit "$fail"
