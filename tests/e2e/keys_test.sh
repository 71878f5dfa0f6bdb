#!/usr/bin/env bash
# Real-window check of keyboard play on SDL2 under Xvfb, driven with xdotool keys alone: the
# first arrow shows the cursor ring on the middle cell, the arrows bring it to a group, Space
# bursts it (seen on the screenshot and in the score the game leaves with), and Ctrl+Q answered
# with Enter ends the program with status 0. In Squares, P pauses under the darkening overlay,
# Ctrl+O is dropped meanwhile, the help opened by F1 and closed by Esc leaves the pause, and P
# continues; Ctrl+Q answered with Esc lets the game go on. With "dialogs" (a Squares game)
# every dialog over the game opens by its key (Ctrl+O, Ctrl+T, Ctrl+M, F1, Ctrl+N) and closes
# with Esc, a click on each of the panel's buttons after keyboard play opens its window and
# changes neither the score, the misses nor the board, Down lights the menu's first item, and
# the help's keys page is shown at 800, 640 and 512. Screenshots are kept in the output folder.
# Usage: keys_test.sh <game_screen_demo> squares|hexagons|bubbles|dialogs <program directory>
#        [output folder]
set -euo pipefail
demo="$1"
mode="$2"
programdir="$3"
out="${4:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

fail=0
pid=""
cleanup() {
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}
trap cleanup EXIT

geometry() { eval "$(xdotool getwindowgeometry --shell "$win")"; wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT; }
# Keys go to the window that has the keyboard focus, as a player's do.
keys() { xdotool key --delay 60 "$@"; sleep 0.2; }
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || true; }
# Waits up to $1 tenths of a second (default 200) for a dialog over the game; sets dialog.
wait_dialog() {
  dialog=""
  for _ in $(seq "${1:-200}"); do
    dialog=$(xdotool search --name ' Bubble Drizzler$' 2>/dev/null | head -n 1) && [ -n "$dialog" ] && return 0
    sleep 0.1
  done
  return 1
}
wait_no_dialog() {
  for _ in $(seq 200); do
    xdotool search --name ' Bubble Drizzler$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# Opens a dialog by its key in the game window, screenshots it (after the keys that follow
# the name, pressed in the dialog) and closes it with Esc: key name [keys in the dialog].
shortcut_and_escape() {
  local opener="$1" name="$2"
  shift 2
  # A key that a loaded machine delivered while the game was still disabled under the
  # window closed before is pressed again, up to 3 times over 30 s.
  for _ in 1 2 3; do
    focus "$win"
    if [[ "$opener" =~ ^click:([0-9]+),([0-9]+)$ ]]; then
      # A click on the panel at that logical place, as a player reaching for the mouse.
      xdotool mousemove $((wx + BASH_REMATCH[1] * ww / 800)) $((wy + BASH_REMATCH[2] * ww / 800)) click 1
    else
      keys "$opener"
    fi
    wait_dialog 100 && break
  done
  if [ -n "$dialog" ]; then
    echo "ok: $name opened by $opener"
    sleep 0.8
    focus "$dialog"
    [ "$#" -eq 0 ] || { keys "$@"; sleep 0.5; }
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$name.png"
    keys Escape
    if wait_no_dialog; then echo "ok: $name closed by Esc"; else echo "FAIL: $name still open after Esc"; fail=1; fi
  else
    echo "FAIL: $opener opened no $name"
    fail=1
  fi
  sleep 0.5
}
# The moves from the middle cell (column 8, row 8) to cell $1.
path_to() {
  local column=$(($1 % 17)) row=$(($1 / 17)) moves=""
  for _ in $(seq $((row - 8))); do moves="$moves Down"; done
  for _ in $(seq $((8 - row))); do moves="$moves Up"; done
  for _ in $(seq $((column - 8))); do moves="$moves Right"; done
  for _ in $(seq $((8 - column))); do moves="$moves Left"; done
  echo "$moves"
}

case "$mode" in squares | hexagons | bubbles) packing=$mode ;; dialogs) packing=squares ;; *) exit 2 ;; esac
{
  echo "-- $mode"
  data="$out/data-$packing"
  rm -rf "$data"
  mkdir -p "$data"
  ln -s "$programdir/clp" "$data/clp"
  ln -s "$programdir/wav" "$data/wav"
  log="$out/$packing.log"
  "$demo" "$packing" "$data" >"$log" 2>&1 &
  pid=$!
  win=$(wait_for_window "Game screen demo") || true
  [ -n "$win" ] || { echo "FAIL: no window"; cat "$log"; exit 1; }
  for _ in $(seq 300); do grep -q '^cell' "$log" && break; sleep 0.1; done
  grep -q '^cell' "$log" || { echo "FAIL: the board never waited for a click"; cat "$log"; exit 1; }
  read -r _ gx gy _ _ _ _ < <(grep '^group' "$log")
  read -r _ target < <(grep '^cell' "$log")
  geometry
  # The middle cell's place in this packing (columns of Hexagons shift down when odd, rows of
  # Bubbles right when odd; 8 is even in both).
  mx=$((29 + 8 * 32)) my=$((13 + 8 * 32))
  [ "$packing" = bubbles ] && mx=$((13 + 8 * 32))

  away
  painted_shot "$packing-start"
  focus "$win"
  keys Down
  still_shot "$packing-cursor"
  expect "$packing: the first arrow shows the ring on the middle cell" \
    "$(changed "$packing-start" "$packing-cursor" 40 40 $((mx - 4)) $((my - 4)))" "v > 80"
  # shellcheck disable=SC2046
  keys $(path_to "$target")
  still_shot "$packing-aimed"
  expect "$packing: the ring stands on the target" \
    "$(changed "$packing-start" "$packing-aimed" 40 40 $((gx - 20)) $((gy - 20)))" "v > 80"
  keys space
  sleep 1
  still_shot "$packing-burst"
  expect "$packing: Space burst the group" \
    "$(changed "$packing-aimed" "$packing-burst" 28 28 $((gx - 14)) $((gy - 14)))" "v > 100"
  expect "$packing: score digits changed" \
    "$(shot_until_changed "$packing-burst" "$packing-start" 200 40 580 270 100)" "v > 100"

  if [ "$mode" = dialogs ]; then
    shortcut_and_escape ctrl+o options
    shortcut_and_escape ctrl+t top10
    shortcut_and_escape ctrl+m menu
    # Down lights the first item, as the pointer over it does.
    shortcut_and_escape ctrl+m menu-lit Down
    expect "Down lights the menu's first item" \
      "$(changed menu menu-lit 280 40 56 114)" "v > 500"
    shortcut_and_escape F1 help
    # The help's second page lists the keys.
    shortcut_and_escape F1 help-keys Next
    expect "the keys page replaces the rules" "$(changed help help-keys 540 250 20 100)" "v > 2000"
    shortcut_and_escape ctrl+n restart
    # After keyboard play the cursor shows on the board, on a ball (three rows above the burst
    # gap) with its group lit; a click on each panel button opens its window and bursts
    # nothing: the score, the misses and the board stay as they were.
    focus "$win"
    keys Up Up Up
    away
    still_shot before-clicks
    shortcut_and_escape click:700,72 options-clicked
    shortcut_and_escape click:745,143 top10-clicked
    shortcut_and_escape click:700,208 menu-clicked
    shortcut_and_escape click:622,62 restart-clicked
    shortcut_and_escape click:700,17 help-clicked
    away
    sleep 1
    still_shot after-clicks
    expect "clicks on the panel left the score as it was" \
      "$(changed before-clicks after-clicks 200 40 580 270)" "v == 0"
    expect "and the misses" "$(changed before-clicks after-clicks 110 40 680 380)" "v == 0"
    expect "and the board" "$(changed before-clicks after-clicks 548 560 27 10)" "v == 0"
    # The keys page at the smaller zoom steps (the zoom-out spot beside the board).
    for width in 640 512; do
      xdotool mousemove $((wx + 775 * ww / 800)) $((wy + 250 * ww / 800)) click 1
      for _ in $(seq 100); do sleep 0.2; geometry; [ "$ww" = "$width" ] && break; done
      sleep 1
      geometry
      away
      shortcut_and_escape F1 "help-keys-$width" Next
    done
  fi

  if [ "$mode" = squares ]; then
    # P: the pause overlay darkens the board and the captions show; P again lifts it.
    focus "$win"
    away
    still_shot before-pause
    focus "$win"
    keys p
    sleep 0.5
    still_shot paused
    expect "P darkens the game" \
      "$(awk -v a="$(brightness paused 500 500 40 40)" -v b="$(brightness before-pause 500 500 40 40)" 'BEGIN { print a / b }')" \
      "v < 0.8"
    # Paused by P, Ctrl+O opens nothing; F1 opens the help, which leaves the game paused.
    keys ctrl+o
    sleep 1
    if xdotool search --name ' Bubble Drizzler$' >/dev/null 2>&1; then
      echo "FAIL: Ctrl+O acted while paused"; fail=1
    else
      echo "ok: Ctrl+O dropped while paused"
    fi
    shortcut_and_escape F1 "help-paused"
    away
    still_shot still-paused
    expect "the help closed over a P-pause leaves it paused" \
      "$(awk -v a="$(brightness still-paused 500 500 40 40)" -v b="$(brightness before-pause 500 500 40 40)" 'BEGIN { print a / b }')" \
      "v < 0.8"
    focus "$win"
    keys p
    sleep 0.5
    still_shot resumed
    expect "P continues" "$(changed before-pause resumed 500 500 40 40)" "v < 200"
    # Ctrl+Q answered no with Esc: the game goes on.
    shortcut_and_escape ctrl+q quit
    sleep 0.5
    kill -0 "$pid" 2>/dev/null && echo "ok: the game goes on after Esc" || { echo "FAIL: ended after Esc"; fail=1; }
  fi

  # Ctrl+Q answered yes with Enter: the game saves itself and the program ends with status 0.
  for _ in 1 2 3; do
    focus "$win"
    keys ctrl+q
    wait_dialog 100 && break
  done
  if [ -n "$dialog" ]; then
    sleep 0.8
    focus "$dialog"
    keys Return
  else
    echo "FAIL: Ctrl+Q opened no question"; fail=1
  fi
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: $packing still running 30 s after Ctrl+Q and Enter"
    fail=1
    cleanup
  else
    status=0
    wait "$pid" || status=$?
    expect "$packing: exit status after Ctrl+Q and Enter" "$status" "v == 0"
  fi
  pid=""
  left=$(sed -n 's/^left with score //p' "$log")
  expect "$packing: the keyboard's burst scored" "${left:-0}" "v > 0"
}

[ "$fail" -eq 0 ] && echo "keys $mode: ok (screenshots in $out)"
exit "$fail"
