#!/usr/bin/env bash
# Real-window check of the engine on SDL2 under Xvfb: the window is centred, has its colour,
# its cut corners and its drawable; Esc closes it as the quit window, exit code 0, within a second.
set -euo pipefail
demo="$1"
out="${2:-$(mktemp -d)}"
mkdir -p "$out"

if [ -z "${DISPLAY:-}" ] || [ -z "${BDZ_IN_XVFB:-}" ]; then
  exec env BDZ_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

pixel() {  # x y -> RRGGBB of the root window screenshot
  convert "$out/shot.png" -crop "1x1+$1+$2" -depth 8 txt:- | tail -n 1 | sed -E 's/.*#([0-9A-Fa-f]{6}).*/\1/' | tr a-f A-F
}
expect_pixel() {  # x y RRGGBB what
  local got; got=$(pixel "$1" "$2")
  if [ "$got" != "$3" ]; then echo "FAIL: $4 at ($1,$2): expected $3, got $got"; fail=1; fi
}

"$demo" &
pid=$!
# A loaded machine may take a while to start the program: wait up to 20 s for its window.
for _ in $(seq 200); do
  xdotool search --name "Engine demo" >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 0.5
import -window root "$out/shot.png"
fail=0
# 400 x 300 centred on 1280 x 1024: left 440, top 362.
expect_pixel 640 370 CCCCFF "background colour"
expect_pixel 445 512 CCCCFF "left edge inside the window"
expect_pixel 640 512 3131BA "the drawable in the middle"
expect_pixel 440 362 000000 "cut top-left corner"
expect_pixel 839 661 000000 "cut bottom-right corner"
expect_pixel 439 512 000000 "outside the window"
expect_pixel 840 512 000000 "outside the window"

win=$(xdotool search --name "Engine demo" | head -n 1)
xdotool windowfocus --sync "$win" 2>/dev/null || true
start=$(date +%s%N)
xdotool key --window "$win" Escape 2>/dev/null || true  # the window may be gone before the key is released
status=0
for _ in $(seq 30); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: still running 1.5 s after Esc"; kill "$pid"; fail=1
fi
wait "$pid" || status=$?
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; fail=1; }
[ "$elapsed" -le 1000 ] || { echo "FAIL: took $elapsed ms to end"; fail=1; }
[ "$fail" -eq 0 ] && echo "engine window: ok (ended in $elapsed ms)"
exit "$fail"
