#!/usr/bin/env bash
# The processor time an idle game takes at each zoom step: the game program opens a Hexagons
# game at the zoom of its preferences file, the board fills and comes to rest, and the
# program's user and system time over the next SECONDS (20 by default) is printed as a share
# of one core; the main menu at rest is measured so too, once. Each measurement begins 8 s
# after the last sound or input, past the time the audio device stays open. Runs under its
# own Xvfb large enough for 1600 x 1200.
# Usage: bench/idle_cpu.sh <bubble-drizzler> [seconds] [zoom widths...]
set -euo pipefail
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
seconds="${2:-20}"
shift $(( $# >= 2 ? 2 : 1 ))
zooms=("$@")
[ ${#zooms[@]} -gt 0 ] || zooms=(800 1600)
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
if [ -z "${BDZ_IN_XVFB:-}" ]; then
  exec env BDZ_IN_XVFB=1 BDZ_XVFB_SCREEN=1920x1280x24 \
    "$(dirname "$0")/../tests/e2e/with_xvfb.sh" "$0" "$program" "$seconds" "${zooms[@]}"
fi

work=$(mktemp -d)
trap 'kill -9 "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
source "$(dirname "$0")/../tests/e2e/lib.sh"
exe="$(fresh_program_folder "$program" "$work")"
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Prints what process $2 takes over the next SECONDS as a share of one core, labelled $1.
idle_share() {
  local before after
  before=$(cpu_ticks "$2")
  sleep "$seconds"
  after=$(cpu_ticks "$2")
  awk -v l="$1" -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" \
    'BEGIN { printf "%s: %.2f s of processor time in %d s (%.2f%% of a core)\n", l, t / hz, s, 100 * t / hz / s }'
}

for zoom in "${zooms[@]}"; do
  printf 'zoom=%s\n' "$zoom" >"$work/window.txt"
  "$exe" 2>/dev/null &
  pid=$!
  w=$(window_of_size "Bubble Drizzler" 400x400)
  eval "$(xdotool getwindowgeometry --shell "$w")"
  sleep 3
  xdotool mousemove $((X + 200)) $((Y + 380)) click 1
  w=$(window_of_size "Bubble Drizzler" 400x271)
  eval "$(xdotool getwindowgeometry --shell "$w")"
  if [ "$zoom" = "${zooms[0]}" ]; then
    # The main menu at rest, once: the pointer off it, its sounds long played.
    xdotool mousemove 5 1275
    sleep 8
    idle_share "main menu" "$pid"
  fi
  sleep 0.5
  xdotool mousemove $((X + 200)) $((Y + 180)) click 1
  window_of_size "Bubble Drizzler" "${zoom}x$((zoom * 3 / 4))" >/dev/null
  # The pointer off the window, the board filled and at rest.
  xdotool mousemove 5 1275
  sleep 8
  idle_share "idle game at $zoom" "$pid"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
done
