#!/usr/bin/env bash
# Real-window check that no game is lost on any end: a Squares game with points is ended by
# SIGINT (Ctrl+C), SIGTERM, SIGHUP, SIGQUIT and by its display server being killed, on a quiet
# board and (SIGTERM, the display) during a burst, as soon as the score has moved. Each end has exit
# code 0 and leaves a save of a quiet board; the game started again shows that same board, with
# the same score and misses (its own save, written on the next end, is the same text, and on a
# quiet board the restored screen is the screen that was left).
# Usage: session_end_test.sh <bubble-drizzler> <recordfile> [output folder [case...]]
# The cases: sigint sigterm sighup sigquit display (quiet board), sigterm-burst display-burst,
# result-sigint result-sigterm result-sighup result-sigquit result-display (the result window
# open); all of them when none is named.
set -euo pipefail
program="$1"
recordfile="$2"
out="${3:-$(mktemp -d)}"
shift $(($# < 3 ? $# : 3))
cases=("$@")
[ ${#cases[@]} -gt 0 ] ||
  cases=(sigint sigterm sighup sigquit display sigterm-burst display-burst result-sigint
    result-sigterm result-sighup result-sigquit result-display)
mkdir -p "$out"
out="$(cd "$out" && pwd)"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"

# A program folder of its own: the executable copied (the record files go next to it), the
# generated pictures and sounds linked.
bin="$out/bin"
rm -rf "$bin"
rm -f "$out"/*.png "$out"/*.txt "$out"/*.err
mkdir -p "$bin"
exe="$(fresh_program_folder "$program" "$bin")"

fail=0
pid=""
server=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
}
trap cleanup EXIT

# Each run gets its own display server, so that one can be killed.
start_display() {
  local fifo
  fifo=$(mktemp -u "$out/displayfd.XXXX")
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>"$out/xvfb.log" &
  server=$!
  local display=""
  read -r -t 20 display <"$fifo" || true
  rm -f "$fifo"
  [ -n "$display" ] || { echo "FAIL: Xvfb did not start"; cat "$out/xvfb.log"; exit 1; }
  export DISPLAY=":$display"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}
stop_display() {
  [ -n "$server" ] && { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
  server=""
}

window_sized() {
  local w
  for _ in $(seq 200); do
    for w in $(xdotool search --name "$1" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
      [ "$WIDTH" = "$2" ] && [ "$HEIGHT" = "$3" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
geometry() { settled_geometry "$1"; }

# Starts the program and opens Squares from the main menu; the game's window id in $win.
open_squares() {
  "$exe" 2>>"$out/$1.err" &
  pid=$!
  local w
  w=$(window_sized "Bubble Drizzler" 400 400) || { echo "FAIL: $1: no intro"; cat "$out/$1.err"; return 1; }
  geometry "$w"
  sleep 0.5
  xdotool mousemove $((wx + 200)) $((wy + 380)) click 1
  w=$(window_sized "Bubble Drizzler" 400 271) || { echo "FAIL: $1: no main menu"; return 1; }
  geometry "$w"
  sleep 0.5
  xdotool mousemove $((wx + 200)) $((wy + 140)) click 1
  win=$(window_sized "Bubble Drizzler" 800 600) || { echo "FAIL: $1: no Squares screen"; return 1; }
  geometry "$win"
  away
}

# Waits up to 10 s for the program to end; its exit status in $status.
wait_end() {
  status=""
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: $1: still running 10 s after the end"; kill -9 "$pid"; wait "$pid" 2>/dev/null || true
    pid=""; fail=1; return 1
  fi
  status=0
  wait "$pid" || status=$?
  pid=""
}

# Ends the program by signal $2 or, for "display", by killing its display server; checks that
# it ended with status 0. False when it did not end.
end_by() {
  if [ "$2" = display ]; then
    stop_display
  else
    kill -s "$2" "$pid"
  fi
  wait_end "$1" || { stop_display; return 1; }
  stop_display
  expect "$1: exit status" "$status" "v == 0"
}

# The save's fields: in progress, speed, skill, score, bonus, colours, misses left, reload.
field() { cut -f"$2" "$1"; }

run_case() {
  local name="$1" how="$2" when="$3"
  rm -f "$bin"/*.dat
  start_display
  open_squares "$name" || { fail=1; stop_display; [ -n "$pid" ] && kill -9 "$pid"; pid=""; return; }
  painted_shot "$name.filled"
  local target tx ty
  if ! target=$(find_group "$name.filled"); then
    echo "FAIL: $name: no two equal neighbours on the board"; fail=1
    kill -9 "$pid"; pid=""; stop_display; return
  fi
  read -r tx ty <<<"$target"
  # A first burst gives the game points; the end comes on a quiet board or during a second.
  xdotool mousemove $((wx + tx)) $((wy + ty)); sleep 0.4; xdotool click 1; sleep 0.2
  away
  still_shot "$name.scored"
  if [ "$when" = burst ]; then
    target=$(find_group "$name.scored") || { echo "FAIL: $name: no second group"; fail=1; }
    read -r tx ty <<<"$target"
    xdotool mousemove $((wx + tx)) $((wy + ty)); sleep 0.4; xdotool click 1
    # The end comes as soon as the score shows the burst: the board is still on the move.
    for _ in $(seq 100); do
      shot "$name.caught"
      [ "$(changed "$name.scored" "$name.caught" 200 40 580 270)" -gt 100 ] && break
    done
  fi
  end_by "$name" "$how" || return
  if ! "$recordfile" decode "$bin/save0.dat" >"$out/$name.save.txt" 2>&1; then
    echo "FAIL: $name: no save0.dat"; cat "$out/$name.save.txt"; cat "$out/$name.err"; fail=1; return
  fi
  "$recordfile" decode "$bin/state0.dat" >"$out/$name.state.txt" 2>&1 ||
    { echo "FAIL: $name: settings not written"; fail=1; }
  local save="$out/$name.save.txt"
  expect "$name: a game in progress is saved" "$(field "$save" 1)" "v == 1"
  expect "$name: with its points" "$(field "$save" 4)" "v > 0"
  expect "$name: the settings reopen Squares" "$(field "$out/$name.state.txt" 1)" "v == 0"
  echo "$name: saved score $(field "$save" 4), misses $(field "$save" 7)"

  # The game again: the same board, score and misses. Its own save on the next end is the
  # same text, and on a quiet board it shows what was left.
  start_display
  open_squares "$name.again" || { fail=1; stop_display; [ -n "$pid" ] && kill -9 "$pid"; pid=""; return; }
  painted_shot "$name.restored"
  if [ "$when" = quiet ]; then
    expect "$name: the restored board looks as it was left" \
      "$(changed "$name.scored" "$name.restored" 560 560 16 0)" "v == 0"
  else
    expect "$name: the burst under way was counted" \
      "$(changed "$name.scored" "$name.restored" 200 40 580 270)" "v > 100"
    # Whether the end met the board still moving depends on how fast the screenshot came;
    # the unit test of the game screen catches a turn a few passes in for certain.
    moved=$(changed "$name.caught" "$name.restored" 560 560 16 0)
    if [ "$moved" -gt 0 ]; then
      echo "ok: $name: the board was still moving when the end came ($moved pixels changed after)"
    else
      echo "note: $name: the turn had come to rest by the time the end came"
    fi
  fi
  kill -s TERM "$pid"
  wait_end "$name.again" || { stop_display; return; }
  stop_display
  "$recordfile" decode "$bin/save0.dat" >"$out/$name.again.txt" 2>&1 || true
  if cmp -s "$save" "$out/$name.again.txt"; then
    echo "ok: $name: the game restores exactly (board, score, misses)"
  else
    echo "FAIL: $name: the restored game differs:"; diff <(tr '\t' '\n' <"$save") \
      <(tr '\t' '\n' <"$out/$name.again.txt") | head -20; fail=1
  fi
}

# A finished game whose result window waits for a name when the end comes: the result goes in
# with the name typed so far (no click needed: the name field has the keyboard), and the game
# does not come back: the next start of Squares is a new game.
run_result_case() {
  local name="$1" how="$2"
  rm -f "$bin"/*.dat
  # Squares at Expert, score 1000, three balls of one colour at the top left: the last group.
  {
    printf '1\t1\t1\t1000\t0\t1\t3\t4\t2\t'
    for i in $(seq 0 288); do
      if [ "$i" -lt 3 ]; then printf '0\t'; else printf -- '-1\t'; fi
    done
  } | "$recordfile" encode "$bin/save0.dat"
  start_display
  open_squares "$name" || { fail=1; stop_display; [ -n "$pid" ] && kill -9 "$pid"; pid=""; return; }
  # The middle ball of the three (cells 0 to 2 of the board at 29, 13, 32 pixels apart).
  xdotool mousemove $((wx + 77)) $((wy + 29)); sleep 0.4; xdotool click 1
  away
  local result
  result=$(window_sized "Bubble Drizzler" 336 510) || {
    echo "FAIL: $name: no result window"; cat "$out/$name.err"; fail=1
    kill -9 "$pid"; pid=""; stop_display; return
  }
  # Typed straight away, into the window that has the keyboard.
  sleep 0.3
  xdotool type --delay 60 "Zed"
  sleep 0.3
  end_by "$name" "$how" || return
  "$recordfile" decode "$bin/table.dat" >"$out/$name.table.txt" 2>&1 ||
    { echo "FAIL: $name: no table.dat"; cat "$out/$name.err"; fail=1; return; }
  local line date who category total
  line=$(head -n 1 "$out/$name.table.txt")
  echo "$name: table.dat: $line"
  IFS=$'\t' read -r date who category total <<<"$line"
  expect "$name: the result entered under the name typed" "$([ "$who" = Zed ] && echo 1 || echo 0)" "v == 1"
  expect "$name: in Squares at Expert" "$category" "v == 2"
  expect "$name: with the final score" "${total:-0}" "v > 1000"
  expect "$name: one line" "$(wc -l <"$out/$name.table.txt")" "v == 1"
  "$recordfile" decode "$bin/save0.dat" >"$out/$name.save.txt" 2>&1 ||
    { echo "FAIL: $name: no save0.dat"; fail=1; return; }
  expect "$name: the finished game is not kept as one in progress" "$(field "$out/$name.save.txt" 1)" "v == 0"

  # Squares again: a new game, not the finished one.
  start_display
  open_squares "$name.again" || { fail=1; stop_display; [ -n "$pid" ] && kill -9 "$pid"; pid=""; return; }
  painted_shot "$name.again"
  kill -s TERM "$pid"
  wait_end "$name.again" || { stop_display; return; }
  stop_display
  "$recordfile" decode "$bin/save0.dat" >"$out/$name.again.txt" 2>&1 || true
  expect "$name: the next start is a new game (score 0)" "$(field "$out/$name.again.txt" 4)" "v == 0"
  expect "$name: the table keeps its one line" "$("$recordfile" decode "$bin/table.dat" | wc -l)" "v == 1"
}

for c in "${cases[@]}"; do
  case "$c" in
    sigint) run_case sigint INT quiet ;;
    sigterm) run_case sigterm TERM quiet ;;
    sighup) run_case sighup HUP quiet ;;
    sigquit) run_case sigquit QUIT quiet ;;
    display) run_case display display quiet ;;
    sigterm-burst) run_case sigterm-burst TERM burst ;;
    display-burst) run_case display-burst display burst ;;
    result-sigint) run_result_case result-sigint INT ;;
    result-sigterm) run_result_case result-sigterm TERM ;;
    result-sighup) run_result_case result-sighup HUP ;;
    result-sigquit) run_result_case result-sigquit QUIT ;;
    result-display) run_result_case result-display display ;;
    *) echo "FAIL: no case $c"; fail=1 ;;
  esac
done

[ "$fail" -eq 0 ] && echo "session end: ok (screenshots in $out)"
exit "$fail"
