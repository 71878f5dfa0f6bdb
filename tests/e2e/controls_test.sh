#!/usr/bin/env bash
# Real-window check of the controls on SDL2 under Xvfb, driven with xdotool: hovering and pressing
# the button change its look, typed text shows in the edit field, a click flips the check box,
# and dragging the top strip moves the window. Screenshots are kept in the output folder.
# Usage: controls_test.sh <controls_demo> <program directory> [output folder]
set -euo pipefail
demo="$1"
programdir="$2"
out="${3:-$(mktemp -d)}"
mkdir -p "$out"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

fail=0
log="$out/demo.log"
"$demo" "$programdir" >"$log" 2>&1 &
pid=$!
cleanup() { kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT

win=$(wait_for_window "Controls demo") || true
[ -n "$win" ] || { echo "FAIL: no window"; cat "$log"; exit 1; }
sleep 0.5

# Window position from X: the 400 x 300 window starts centred at (440, 362).
origin() { xdotool getwindowgeometry "$win" | sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p'; }
read -r wx wy < <(origin)
shot() { sleep 0.4; import -window root "$out/$1.png"; }
# Pixels that differ between one region of two screenshots: region = WxH+X+Y in window coordinates.
differ() {
  local geo="$3" w h x y
  IFS='x+' read -r w h x y <<<"$geo"
  local g="${w}x${h}+$((wx + x))+$((wy + y))"
  convert "$out/$1.png" -crop "$g" +repage "$out/a.png"
  convert "$out/$2.png" -crop "$g" +repage "$out/b.png"
  compare -metric AE "$out/a.png" "$out/b.png" null: 2>&1 || true
}
expect_differ() {  # before after region what
  local n; n=$(differ "$1" "$2" "$3")
  if [ "${n%%.*}" -lt 20 ]; then echo "FAIL: $4 ($n pixels differ)"; fail=1; else echo "ok: $4 ($n pixels differ)"; fi
}
expect_same() {
  local n; n=$(differ "$1" "$2" "$3")
  if [ "${n%%.*}" -ne 0 ]; then echo "FAIL: $4 ($n pixels differ)"; fail=1; else echo "ok: $4"; fi
}
expect_log() {
  if grep -qxF "$1" "$log"; then echo "ok: said \"$1\""; else echo "FAIL: never said \"$1\""; fail=1; fi
}
# Two moves, as a hand makes many: the first may only take the capture from another control.
to() {
  xdotool mousemove "$((wx + $1 + 1))" "$((wy + $2))"; sleep 0.1
  xdotool mousemove "$((wx + $1))" "$((wy + $2))"; sleep 0.15
}

button="80x80+30+60"
editbox="250x40+130+80"
checkbox="24x24+30+200"

to 350 250
shot start
# The button: hover, then press.
to 70 100
shot hover
expect_differ start hover "$button" "hovering changes the button"
xdotool mousedown 1
shot pressed
expect_differ hover pressed "$button" "pressing changes the button"
xdotool mouseup 1
sleep 0.3
expect_log "button clicked"

# The edit field: click into it, type.
to 200 100
xdotool click 1
shot edit-focused
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool type --delay 60 "Hello"
shot typed
expect_differ edit-focused typed "$editbox" "typed text shows in the edit field"
expect_log "text: Hello"

# The check box: a click flips it; the window heard the state before the click.
to 350 250
shot box-before
to 42 212
xdotool click 1
to 350 250
shot box-after
expect_differ box-before box-after "$checkbox" "a click flips the check box"
expect_log "checkbox clicked in state 0"
to 42 212
xdotool click 1
to 350 250
shot box-back
expect_same box-before box-back "$checkbox" "a second click flips it back"
expect_log "checkbox clicked in state 1"

# Dragging the strip moves the window; a press on a control there would not.
read -r x0 y0 < <(origin)
to 60 20
xdotool mousedown 1
for step in $(seq 1 10); do
  xdotool mousemove "$((x0 + 60 + 6 * step))" "$((y0 + 20 + 4 * step))"
  sleep 0.05
done
xdotool mouseup 1
sleep 0.3
read -r x1 y1 < <(origin)
if [ "$((x1 - x0))" -eq 60 ] && [ "$((y1 - y0))" -eq 40 ]; then
  echo "ok: dragged from ($x0,$y0) to ($x1,$y1)"
else
  echo "FAIL: dragging moved the window from ($x0,$y0) to ($x1,$y1), expected +60,+40"; fail=1
fi
wx=$x1 wy=$y1
shot dragged

trap - EXIT
close_with_escape "$pid" "$win" || fail=1
[ "$fail" -eq 0 ] && echo "controls: ok"
exit "$fail"
