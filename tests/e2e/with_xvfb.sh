#!/usr/bin/env bash
# Runs a command under its own Xvfb (1280 x 1024, 24-bit, or the WIDTHxHEIGHTxDEPTH of
# BDZ_XVFB_SCREEN for a check that needs a larger screen). The server picks a free display
# itself (-displayfd), so checks started side by side never race for the same number.
set -euo pipefail

fifo_dir=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
screen="${BDZ_XVFB_SCREEN:-1280x1024x24}"
if ! [[ "$screen" =~ ^[0-9]{3,5}x[0-9]{3,5}x(16|24)$ ]]; then
  echo "with_xvfb: BDZ_XVFB_SCREEN must look like 1920x1280x24, not '$screen'" >&2
  exit 3
fi
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo_dir/display" 2>"$fifo_dir/log" &
server=$!
display=""
read -r -t 20 display <"$fifo_dir/display" || true
if [ -z "$display" ]; then
  echo "with_xvfb: Xvfb did not start" >&2
  cat "$fifo_dir/log" >&2 || true
  exit 3
fi
# The server has said it is ready; make sure a client really gets through before the check's
# program, which gives up at once, tries.
for _ in $(seq 50); do
  DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
