#!/usr/bin/env bash
# Real-window check of the desktop's reduced motion on X11: with an XSETTINGS manager
# (xsettingsd) saying Gtk/EnableAnimations 0, a first start (no settings file) writes Effects
# off; a settings file with Effects on keeps it on (the player's choice wins); without the
# manager a first start keeps Effects on. Each run opens the main menu and ends with Esc.
# Usage: reduced_motion_test.sh <bubble-drizzler> <recordfile> [output folder]
set -euo pipefail
program="$1"
recordfile="$2"
out="${3:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"
command -v xsettingsd >/dev/null || { echo "FAIL: xsettingsd is not installed (scripts/setup.sh installs it)"; exit 1; }
# Only the X settings manager may say it here: no session bus, so no settings portal
# (portal_motion_test.sh checks that one).
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

fail=0
pid=""
manager=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  [ -n "$manager" ] && kill "$manager" 2>/dev/null || true
  return 0
}
trap cleanup EXIT

# The Effects field (the fourth) of the settings file $1.
effects_in() { "$recordfile" decode "$1" | cut -f4; }

# run LABEL with-manager|without [settings text]: a start to the main menu and Esc; sets
# effects to the Effects value written.
run() {
  local label="$1" desktop="$2" bin="$out/$1"
  rm -rf "$bin"
  mkdir -p "$bin"
  exe="$(fresh_program_folder "$program" "$bin")"
  [ -z "${3:-}" ] || printf '%s' "$3" | "$recordfile" encode "$bin/state0.dat"
  if [ "$desktop" = with-manager ]; then
    printf 'Gtk/EnableAnimations 0\n' >"$out/xsettingsd.conf"
    xsettingsd -c "$out/xsettingsd.conf" >"$out/xsettingsd.log" 2>&1 &
    manager=$!
    # The manager says when it owns the selection, its settings published.
    for _ in $(seq 200); do
      grep -q "Took ownership" "$out/xsettingsd.log" && break
      sleep 0.1
    done
    grep -q "Took ownership" "$out/xsettingsd.log" || { echo "FAIL: xsettingsd did not start"; cat "$out/xsettingsd.log"; fail=1; }
  fi
  "$exe" 2>"$out/$label.err" &
  pid=$!
  local win
  win=$(window_of_size "Bubble Drizzler" 400x271) || { echo "FAIL: $label: no main menu"; fail=1; }
  if [ -n "$win" ]; then close_with_escape "$pid" "$win" || fail=1; fi
  pid=""
  if [ -n "$manager" ]; then kill "$manager"; wait "$manager" 2>/dev/null || true; manager=""; fi
  effects=$(effects_in "$bin/state0.dat" 2>&1 || true)
}

run first-start-reduced with-manager
expect "a first start on a desktop without animations turns Effects off" "$effects" "v == 0"
run chosen-on-reduced with-manager $'0\t1\t1\t1\t0\t'
expect "the player's Effects on stays on a desktop without animations" "$effects" "v == 1"
run first-start-plain without
expect "a first start without a settings manager keeps Effects on" "$effects" "v == 1"
[ "$fail" -eq 0 ] && echo "reduced motion: ok"
exit "$fail"
