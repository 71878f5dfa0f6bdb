#!/usr/bin/env bash
# The processor time of a batch flying in at speed 4, on the real program under its own Xvfb:
# a Squares game is played to a save (one burst, then SIGTERM), the save is set to speed 4 with
# one miss left, the game reopens it and a click on a lone ball spends the miss, which sends the
# batch. The flight lasts until the clock thread rests; over it, from the kernel's own counters,
# it prints the clock thread's and the UI thread's CPU time, the frames each handed on (the
# clock thread's wake-ups of the UI thread, the UI thread's sends to the display server), and
# the whole program's and the X server's share of a core (both at rest right after, so their
# counts to the rest are the flight's). Needs perf for the frame counts.
# BDZ_PERF_RECORD=FILE keeps a perf profile of the flight in FILE.
# WIDTH (800 by default) is the game window's width for the batch (4 : 3; the screen is made
# large enough to hold it).
# Usage: bench/batch_cpu.sh <bubble-drizzler> <recordfile> [WIDTH]
set -euo pipefail
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
recordfile="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
width="${3:-800}"
height=$((width * 3 / 4))
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
if [ -z "${BDZ_IN_XVFB:-}" ]; then
  # Room for the window and the desktop's margin around a remembered size.
  [ "$width" -gt 1000 ] && export BDZ_XVFB_SCREEN="$((width + 400))x$((height + 300))x24"
  exec env BDZ_IN_XVFB=1 "$(dirname "$0")/../tests/e2e/with_xvfb.sh" "$0" "$program" \
    "$recordfile" "$width"
fi
out=$(mktemp -d)
pid=""
trap 'kill -9 "${pid:-}" 2>/dev/null || true; [ -n "${BDZ_KEEP:-}" ] || rm -rf "$out"' EXIT
[ -z "${BDZ_KEEP:-}" ] || echo "shots and files kept in $out"
source "$(dirname "$0")/../tests/e2e/lib.sh"
mkdir -p "$out/bin"
exe="$(fresh_program_folder "$program" "$out/bin")"

# Opens the saved Squares game at width $1.
open_squares() {
  local w size="$1"
  printf 'zoom=%s\n' "$size" >"$out/bin/window.txt"
  "$exe" 2>>"$out/err" &
  pid=$!
  w=$(window_of_size "Bubble Drizzler" 400x400)
  eval "$(xdotool getwindowgeometry --shell "$w")"
  sleep 0.5
  xdotool mousemove $((X + 200)) $((Y + 380)) click 1
  w=$(window_of_size "Bubble Drizzler" 400x271)
  eval "$(xdotool getwindowgeometry --shell "$w")"
  sleep 0.5
  xdotool mousemove $((X + 200)) $((Y + 140)) click 1
  w=$(window_of_size "Bubble Drizzler" "${size}x$((size * 3 / 4))")
  # A shaped window is parked off the screen while it takes its shape: where it settles.
  settled_geometry "$w"
  away
  painted_shot board
  # The board is read at the game's own 800 x 600: the window shows it scaled.
  [ "$size" -eq 800 ] || mogrify -resize '800x600!' "$out/board.png"
}
end_program() { kill -TERM "$pid"; wait "$pid" 2>/dev/null || true; pid=""; }
click_cell() { read -r cx cy <<<"$1"; xdotool mousemove $((wx + cx * ww / 800)) $((wy + cy * ww / 800)); sleep 0.3; xdotool click 1; }

# A game with points, saved.
open_squares 800
target=$(find_group board) || { echo "no two equal neighbours on the board" >&2; exit 1; }
click_cell "$target"
away
still_shot board
end_program
# The same game at speed 4 with one miss left and its lowest four rows empty, so that the
# batch the miss sends (57 balls with five colours in play) has room to fly into. The save's
# fields: in progress, speed, skill, score, bonus, colours, misses left, reload, the colours
# in play, then the 289 cells (-1 for none), each followed by a tab; the text has no line
# break, and the game refuses one.
"$recordfile" decode "$out/bin/save0.dat" |
  awk -F'\t' -v OFS='\t' '{ $2 = 4; $7 = 1; for (i = NF - 68; i < NF; ++i) $i = -1; printf "%s", $0 }' \
    >"$out/save.txt"
"$recordfile" encode "$out/bin/save0.dat" <"$out/save.txt"
saved_score=$(cut -f4 "$out/save.txt")

open_squares "$width"
target=$(find_lone_ball board) || { echo "no lone ball on the board" >&2; exit 1; }
clock=""
for task in /proc/"$pid"/task/*; do
  [ "$(cat "$task/comm")" = bdz-clock ] && clock=$(basename "$task")
done
[ -n "$clock" ] || { echo "no clock thread" >&2; exit 1; }
# This run's own server: the one with_xvfb.sh started beside it (others may run too).
xserver=$(pgrep -P "$PPID" Xvfb || pgrep -n Xvfb)
run_ns() { awk '{ print $1 }' "/proc/$1/task/$2/schedstat"; }
# A process's processor time, all its threads, in nanoseconds.
# Summed by the shell in integers: awk prints a sum past about 2 s as 1.76722e+10, which the
# arithmetic below cannot read.
proc_ns() {
  local n=0 v _ f
  for f in /proc/"$1"/task/*/schedstat; do
    read -r v _ <"$f" 2>/dev/null && n=$((n + v))
  done
  echo "$n"
}

read -r cx cy <<<"$target"
xdotool mousemove $((wx + cx * ww / 800)) $((wy + cy * ww / 800)); sleep 0.3
# The clock thread wakes the UI thread through its event counter (write); the UI thread
# sends each frame to the display server with one flush (writev).
perf stat -x, -e syscalls:sys_enter_write -t "$clock" -o "$out/clock.perf" -- sleep 60 &
perfclock=$!
perf stat -x, -e syscalls:sys_enter_writev,syscalls:sys_enter_write -t "$pid" -o "$out/ui.perf" \
  -- sleep 60 &
perfui=$!
# BDZ_PERF_RECORD=FILE also samples the whole program (call graphs) over the flight.
if [ -n "${BDZ_PERF_RECORD:-}" ]; then
  perf record -q -g -F 4000 -p "$pid" -o "$BDZ_PERF_RECORD" -- sleep 60 2>/dev/null &
  perfrecord=$!
fi
sleep 0.3
clock0=$(run_ns "$pid" "$clock"); ui0=$(run_ns "$pid" "$pid")
all0=$(proc_ns "$pid"); x0=$(proc_ns "$xserver")
start=$(date +%s%N)
xdotool click 1
# The flight ends when the clock thread rests: no processor time for 300 ms. The figures are
# those of the last look at which it still ran.
last=$clock0 moved=$start
clock1=$clock0 ui1=$ui0 all1=$all0 x1=$x0
while :; do
  sleep 0.02
  now=$(date +%s%N); ran=$(run_ns "$pid" "$clock")
  if [ "$ran" != "$last" ]; then
    last=$ran moved=$now
    clock1=$ran ui1=$(run_ns "$pid" "$pid") all1=$(proc_ns "$pid") x1=$(proc_ns "$xserver")
  fi
  [ $((now - moved)) -gt 300000000 ] && break
  [ $((now - start)) -gt 20000000000 ] && break
done
kill -INT "$perfclock" "$perfui" ${perfrecord:+"$perfrecord"}
wait "$perfclock" "$perfui" ${perfrecord:+"$perfrecord"} || true
shot flying
end_program
# A refused save would have started a new game: the flight would not be the batch.
[ "$("$recordfile" decode "$out/bin/save0.dat" | cut -f4)" -ge "$saved_score" ] ||
  { echo "the prepared save was not restored" >&2; exit 1; }
seconds=$(awk -v a="$start" -v b="$moved" 'BEGIN { printf "%.2f", (b - a) / 1e9 }')

count() { awk -F, -v e="$2" '$3 == e { print $1 }' "$1"; }
wakes=$(count "$out/clock.perf" syscalls:sys_enter_write)
flushes=$(( $(count "$out/ui.perf" syscalls:sys_enter_writev) + $(count "$out/ui.perf" syscalls:sys_enter_write) ))
awk -v c=$((clock1 - clock0)) -v u=$((ui1 - ui0)) -v w="$wakes" -v f="$flushes" \
  -v a=$((all1 - all0)) -v x=$((x1 - x0)) -v s="$seconds" 'BEGIN {
  printf "window %s: ", "'"${width}x$height"'"
  printf "batch at speed 4, flying %s s: %d frames handed on by the clock thread, %d flushes by the UI thread\n", s, w, f
  printf "clock thread: %.1f ms, %.1f us a frame\n", c / 1e6, w ? c / 1e3 / w : 0
  printf "UI thread:    %.1f ms, %.1f us a flush\n", u / 1e6, f ? u / 1e3 / f : 0
  printf "program: %.1f%% of a core; X server: %.1f%% of a core\n", a / 1e7 / s, x / 1e7 / s
}'
