#!/usr/bin/env bash
# Real-window check that the clock thread's needs of the OS are met on the UI thread: a window
# opened, centred and closed from a tick, the pointer, keys and clipboard read from a tick.
# A debug build stops at once if any of it reaches SDL from the clock thread.
set -euo pipefail
demo="$1"
out="${2:-$(mktemp -d)}"
mkdir -p "$out"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

"$demo" >"$out/stdout" 2>"$out/stderr" &
pid=$!
fail=0
# A demo that stopped (a debug build's thread check) fails the check at once.
ended_early() {
  kill -0 "$pid" 2>/dev/null && return 1
  status=0
  wait "$pid" || status=$?
  echo "FAIL: the demo ended early with status $status; it said:"; cat "$out/stderr"
}
win=$(wait_for_window "^Threads demo$") || { echo "FAIL: no window"; cat "$out/stderr"; kill "$pid" 2>/dev/null; exit 1; }
child=$(wait_for_window "^Threads child$") || { ended_early && exit 1; echo "FAIL: the clock thread's window never showed"; fail=1; }
# The child is centred on the 1280 x 1024 screen.
if [ -n "${child:-}" ]; then
  geometry=$(xdotool getwindowgeometry "$child" 2>/dev/null | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p')
  [ "$geometry" = "540,437" ] || { echo "FAIL: child at $geometry, expected 540,437"; fail=1; }
fi
wait_for_window "^Threads demo done$" >/dev/null || { ended_early && exit 1; echo "FAIL: the clock thread never finished"; fail=1; }
sleep 0.3
if xdotool search --name "^Threads child$" >/dev/null 2>&1; then
  echo "FAIL: the child closed from the clock thread is still on screen"; fail=1
fi
close_with_escape "$pid" "$win" || fail=1
grep -q 'child opened' "$out/stdout" || { echo "FAIL: child not opened"; fail=1; }
grep -q 'clipboard "drizzle", child closed' "$out/stdout" || { echo "FAIL: clipboard or close"; fail=1; }
if [ "$fail" -ne 0 ]; then
  echo "--- stdout"; cat "$out/stdout"; echo "--- stderr"; cat "$out/stderr"
fi
[ "$fail" -eq 0 ] && echo "threads: ok"
exit "$fail"
