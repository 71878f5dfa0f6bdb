#!/usr/bin/env bash
# Real-window check of the engine on SDL2 under Xvfb: the window is centred, has its colour,
# its cut corners and its drawable; Esc closes it as the quit window, exit code 0, within a second.
set -euo pipefail
demo="$1"
out="${2:-$(mktemp -d)}"
mkdir -p "$out"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

pixel() {  # x y -> RRGGBB of the root window screenshot
  convert "$out/shot.png" -crop "1x1+$1+$2" -depth 8 txt:- | tail -n 1 | sed -E 's/.*#([0-9A-Fa-f]{6}).*/\1/' | tr a-f A-F
}
expect_pixel() {  # x y RRGGBB what
  local got; got=$(pixel "$1" "$2")
  if [ "$got" != "$3" ]; then echo "FAIL: $4 at ($1,$2): expected $3, got $got"; fail=1; fi
}

"$demo" &
pid=$!
win=$(wait_for_window "Engine demo") || { echo "FAIL: no window"; kill "$pid"; exit 1; }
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

start=$(date +%s%N)
close_with_escape "$pid" "$win" || fail=1
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed" -le 1000 ] || { echo "FAIL: took $elapsed ms to end"; fail=1; }
[ "$fail" -eq 0 ] && echo "engine window: ok (ended in $elapsed ms)"
exit "$fail"
