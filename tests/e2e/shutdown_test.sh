#!/usr/bin/env bash
# Real-window check of the program's end: SIGINT (during the intro) and SIGTERM (in the main
# menu) end it as a close would, at once, with exit code 0 and the settings written; without a
# display it refuses in one line, code 2.
set -euo pipefail
program="$1"
out="${2:-$(mktemp -d)}"
mkdir -p "$out"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

# A program folder of its own, so that the settings file it writes is this check's alone.
bin="$out/bin"
rm -rf "$bin"
mkdir -p "$bin"
exe="$(fresh_program_folder "$program" "$bin")"
fail=0

for sig in INT TERM; do
  rm -f "$bin/state0.dat"
  "$exe" 2>"$out/sig$sig.err" &
  pid=$!
  if ! wait_for_window "Bubble Drizzler" >/dev/null; then
    echo "FAIL: SIG$sig: no window; the program said:"; cat "$out/sig$sig.err"
    kill -9 "$pid" 2>/dev/null || true; fail=1; continue
  fi
  sleep 0.3
  if [ "$sig" = TERM ]; then
    # A press closes the intro; the main menu follows.
    xdotool key --window "$(wait_for_window "Bubble Drizzler")" space 2>/dev/null || true
    menu=""
    for _ in $(seq 100); do
      xdotool search --name "Bubble Drizzler" getwindowgeometry 2>/dev/null | grep -q 400x271 &&
        menu=yes && break
      sleep 0.1
    done
    [ -n "$menu" ] || { echo "FAIL: SIG$sig: no main menu after the intro"; fail=1; }
    sleep 0.3
  fi
  start=$(date +%s%N)
  kill -s "$sig" "$pid"
  for _ in $(seq 40); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: SIG$sig: still running 2 s later"; kill -9 "$pid"; wait "$pid" || true; fail=1; continue
  fi
  status=0
  wait "$pid" || status=$?
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  [ "$status" -eq 0 ] || { echo "FAIL: SIG$sig: exit status $status"; fail=1; }
  [ -s "$bin/state0.dat" ] || { echo "FAIL: SIG$sig: state0.dat not written"; fail=1; }
  echo "SIG$sig: ended in $elapsed ms"
done

# No display: one line on standard error, exit code 2, and no waiting.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout -k 1 10 "$exe" \
  >"$out/nodisplay.out" 2>"$out/nodisplay.err" || status=$?
lines=$(wc -l <"$out/nodisplay.err")
[ "$status" -eq 2 ] || { echo "FAIL: no display: exit status $status"; fail=1; }
[ "$lines" -eq 1 ] || { echo "FAIL: no display: $lines lines on stderr:"; cat "$out/nodisplay.err"; fail=1; }

# A display that is named but not there: the line names it.
absent=150
while [ -e "/tmp/.X11-unix/X$absent" ] || [ -e "/tmp/.X$absent-lock" ]; do absent=$((absent + 1)); done
status=0
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$absent" timeout -k 1 30 "$exe" \
  >"$out/absent.out" 2>"$out/absent.err" || status=$?
lines=$(wc -l <"$out/absent.err")
[ "$status" -eq 2 ] || { echo "FAIL: absent display: exit status $status"; fail=1; }
[ "$lines" -eq 1 ] || { echo "FAIL: absent display: $lines lines on stderr:"; cat "$out/absent.err"; fail=1; }
grep -qF "DISPLAY=:$absent" "$out/absent.err" ||
  { echo "FAIL: absent display not named:"; cat "$out/absent.err"; fail=1; }

# The command line, without a display and without a window: help and version on stdout with
# status 0, anything else refused on stderr (one line and a hint) with status 2.
for args in --help --version --bogus stray; do
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout -k 1 10 "$exe" "$args" \
    >"$out/args.out" 2>"$out/args.err" || status=$?
  case "$args" in
    --help)
      [ "$status" -eq 0 ] && [ ! -s "$out/args.err" ] && grep -q '^Usage: bubble-drizzler' "$out/args.out" &&
        grep -q '^  4  ' "$out/args.out" || { echo "FAIL: --help (status $status)"; cat "$out/args.out" "$out/args.err"; fail=1; } ;;
    --version)
      [ "$status" -eq 0 ] && [ ! -s "$out/args.err" ] && grep -qx 'Bubble Drizzler [0-9][0-9.]*' "$out/args.out" ||
        { echo "FAIL: --version (status $status)"; cat "$out/args.out" "$out/args.err"; fail=1; } ;;
    *)
      [ "$status" -eq 2 ] && [ ! -s "$out/args.out" ] && [ "$(wc -l <"$out/args.err")" -eq 2 ] &&
        grep -qF "'$args'" "$out/args.err" || { echo "FAIL: $args not refused (status $status)"; cat "$out/args.err"; fail=1; } ;;
  esac
done

[ "$fail" -eq 0 ] && echo "shutdown: ok"
exit "$fail"
