#!/usr/bin/env bash
# Real-window check of one copy per data folder: a second start while the game runs brings the
# running game's window in front of the window covering it and ends with code 0; a start that
# finds the folder held by a copy that does not answer says so on standard error and in a
# message box, and ends with code 3 on Enter or quietly on SIGTERM. No second start writes any
# file of the folder.
# Usage: single_copy_test.sh <bubble-drizzler> [output folder]
set -euo pipefail
program="$1"
out="${2:-$(mktemp -d)}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

bin="$out/bin"
rm -rf "$bin"
rm -f "$out"/*.png "$out"/*.err
mkdir -p "$bin"
exe="$(fresh_program_folder "$program" "$bin")"

fail=0
pid=""
others=()
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  for p in "${others[@]}"; do kill -9 "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

# Every file of the folder with its size, time and checksum (the links' targets left out).
listing() { (cd "$bin" && find . -type f | sort |
  while read -r f; do echo "$f $(stat -c '%s %Y.%y' "$f") $(md5sum <"$f" | cut -c1-32)"; done); }
# The top-level windows, front first.
stacking() { xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'; }
# How far window $1 is from the front (0 in front).
place() {
  local id
  id=$(printf '0x%x' "$1")
  stacking | grep -n -x "$id" | cut -d: -f1 | head -n 1 || echo 0
}
# Waits up to $2 s for process $1 to end; its status in $status, empty if it did not.
wait_gone() {
  status=""
  for _ in $(seq $(($2 * 20))); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$1" 2>/dev/null && return 1
  status=0
  wait "$1" || status=$?
}

"$exe" 2>"$out/first.err" &
pid=$!
win=$(wait_for_window "Bubble Drizzler") || { echo "FAIL: no window"; cat "$out/first.err"; exit 1; }
sleep 0.5
# Past the intro, to the main menu.
xdotool key --window "$win" space 2>/dev/null || true
for _ in $(seq 100); do
  win=$(xdotool search --name "Bubble Drizzler" 2>/dev/null | while read -r w; do
    xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 400x271 && echo "$w"; done | head -n 1 ||
    true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "FAIL: no main menu"; exit 1; }
sleep 0.5
# The lock file is there, and from now on nothing but the first copy may change the folder.
[ -e "$bin/instance.lock" ] && echo "ok: the running game holds instance.lock" ||
  { echo "FAIL: no instance.lock in the data folder"; fail=1; }
listing >"$out/before.txt"

# Another window over the game.
convert -size 600x600 xc:orange "$out/cover.png"
display -geometry +0+0 "$out/cover.png" &
others+=($!)
cover=""
for _ in $(seq 100); do
  cover=$(xdotool search --name "cover.png" 2>/dev/null | head -n 1) && [ -n "$cover" ] && break
  sleep 0.1
done
[ -n "$cover" ] || { echo "FAIL: no covering window"; exit 1; }
sleep 0.5
game_place=$(place "$win"); cover_place=$(place "$cover")
expect "the cover is in front of the game first" "$((game_place - cover_place))" "v > 0"

# A second start on the same folder.
start=$(date +%s%N)
second=0
timeout -k 1 20 "$exe" >"$out/second.out" 2>"$out/second.err" || second=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
expect "a second start ends with code 0 (in $ms ms)" "$second" "v == 0"
grep -q "already running" "$out/second.err" && echo "ok: it says so: $(cat "$out/second.err")" ||
  { echo "FAIL: nothing on standard error"; fail=1; }
sleep 0.5
game_place=$(place "$win"); cover_place=$(place "$cover")
expect "the running game is in front of the cover now" "$((cover_place - game_place))" "v > 0"
shot_all() { import -window root "$out/$1.png"; }
shot_all raised
kill -0 "$pid" 2>/dev/null && echo "ok: the first copy runs on" || { echo "FAIL: the first copy ended"; fail=1; }
listing >"$out/after_second.txt"
diff "$out/before.txt" "$out/after_second.txt" >/dev/null && echo "ok: the second start wrote nothing" ||
  { echo "FAIL: the folder changed: $(diff "$out/before.txt" "$out/after_second.txt")"; fail=1; }

# The first copy ends as usual and writes its settings.
close_with_escape "$pid" "$win" && echo "ok: the first copy ends on Esc" || fail=1
pid=""
[ -s "$bin/state0.dat" ] && echo "ok: the first copy wrote its settings" ||
  { echo "FAIL: no state0.dat after the first copy's end"; fail=1; }

# A folder held by a copy that does not answer (here a plain lock holder): a message box.
listing >"$out/before_box.txt"
flock "$bin/instance.lock" sleep 60 &
holder=$!
others+=($holder)
sleep 0.3
for how in Return TERM; do
  "$exe" >"$out/box_$how.out" 2>"$out/box_$how.err" &
  boxed=$!
  box=""
  for _ in $(seq 100); do
    box=$(xdotool search --name "Bubble Drizzler" 2>/dev/null | head -n 1) && [ -n "$box" ] && break
    kill -0 "$boxed" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "already running" "$out/box_$how.err" && echo "ok: $how: said on standard error" ||
    { echo "FAIL: $how: nothing on standard error"; fail=1; }
  if [ -n "$box" ]; then
    sleep 0.5
    shot_all "box_$how"
    if [ "$how" = Return ]; then
      xdotool windowfocus --sync "$box" 2>/dev/null || true
      xdotool key --window "$box" Return
    else
      kill -s TERM "$boxed"
    fi
  else
    # SDL shows no message box where neither its helper program nor its own X box can run.
    echo "note: $how: no message box could be shown on this display"
  fi
  if wait_gone "$boxed" 10; then
    if [ "$how" = TERM ] && [ -n "$box" ]; then
      expect "$how: ended by the signal" "$status" "v == 143"
    else
      expect "$how: ends with code 3" "$status" "v == 3"
    fi
  else
    echo "FAIL: $how: still running"; kill -9 "$boxed"; fail=1
  fi
  listing >"$out/after_box_$how.txt"
  diff "$out/before_box.txt" "$out/after_box_$how.txt" >/dev/null && echo "ok: $how: wrote nothing" ||
    { echo "FAIL: $how: the folder changed: $(diff "$out/before_box.txt" "$out/after_box_$how.txt")"; fail=1; }
done
kill "$holder" 2>/dev/null || true

[ "$fail" -eq 0 ] && echo "single copy: ok (screenshots in $out)"
exit "$fail"
