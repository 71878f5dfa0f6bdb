#!/usr/bin/env bash
# Real-window check of the desktop's reduced motion through its settings portal, as on
# Wayland where no XSETTINGS manager runs: a session bus of the test's own with the real
# xdg-desktop-portal and its GTK back end for GNOME, which reads GSettings from dconf. With
# org.gnome.desktop.interface enable-animations false a first start (no settings file) writes
# Effects off; a settings file with Effects on keeps it on; with enable-animations true a
# first start keeps Effects on. No xsettingsd runs: only the portal can say it. Each run
# opens the main menu and ends with Esc.
# Usage: portal_motion_test.sh <bubble-drizzler> <recordfile> [output folder]
set -euo pipefail
program="$1"
recordfile="$2"
out="${3:-$(mktemp -d)}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"
for tool in dbus-daemon dbus-send gsettings /usr/libexec/xdg-desktop-portal \
  /usr/libexec/xdg-desktop-portal-gtk /usr/libexec/dconf-service; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup.sh installs it)"; exit 1; }
done

fail=0
pid=""
bus=""
portal=""
socket_dir=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  [ -n "$portal" ] && kill "$portal" 2>/dev/null || true
  # The services the bus started (dconf, the GTK back end) end with their bus.
  [ -n "$bus" ] && kill "$bus" 2>/dev/null || true
  rm -rf "$socket_dir"
  return 0
}
trap cleanup EXIT

# A desktop session of its own: home, settings and runtime folders, and its bus, which starts
# only the services listed here. Its policy is a usual session bus's.
session="$out/session"
rm -rf "$session"
mkdir -p "$session/home/.config" "$session/services" "$session/runtime"
chmod 700 "$session/runtime"
# The bus's socket where its path stays short whatever the build folder (a socket's path has
# at most 107 bytes).
socket_dir="$(mktemp -d /tmp/bdz-bus-XXXXXX)"
export HOME="$session/home" XDG_CONFIG_HOME="$session/home/.config"
export XDG_RUNTIME_DIR="$session/runtime" XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=dconf
printf '[D-BUS Service]\nName=ca.desrt.dconf\nExec=/usr/libexec/dconf-service\n' \
  >"$session/services/ca.desrt.dconf.service"
printf '[D-BUS Service]\nName=org.freedesktop.impl.portal.desktop.gtk\nExec=/usr/libexec/xdg-desktop-portal-gtk\n' \
  >"$session/services/org.freedesktop.impl.portal.desktop.gtk.service"
cat >"$session/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$socket_dir</listen>
  <servicedir>$session/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$session/bus.conf" --fork --print-address=3 --print-pid=4 \
  3>"$session/address" 4>"$session/bus.pid"
bus="$(cat "$session/bus.pid")"
DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$session/address")"
export DBUS_SESSION_BUS_ADDRESS
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || { echo "FAIL: no session bus"; exit 1; }

/usr/libexec/xdg-desktop-portal >"$out/portal.log" 2>&1 &
portal=$!

# What the portal says of enable-animations, as any client would read it.
portal_says() {
  dbus-send --session --print-reply=literal --reply-timeout=5000 \
    --dest=org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
    org.freedesktop.portal.Settings.Read \
    string:org.gnome.desktop.interface string:enable-animations 2>/dev/null |
    grep -o 'boolean [a-z]*' | cut -d' ' -f2
}

# desktop_animations true|false: sets it in GSettings and waits until the portal tells it.
desktop_animations() {
  gsettings set org.gnome.desktop.interface enable-animations "$1"
  local said=""
  for _ in $(seq 600); do
    said="$(portal_says || true)"
    [ "$said" = "$1" ] && return 0
    kill -0 "$portal" 2>/dev/null || break
    sleep 0.1
  done
  echo "FAIL: the portal does not say enable-animations $1 (it says '${said}')"
  cat "$out/portal.log"
  exit 1
}

# The Effects field (the fourth) of the settings file $1.
effects_in() { "$recordfile" decode "$1" | cut -f4; }

# run LABEL [settings text]: a start to the main menu and Esc; sets effects to the Effects
# value written.
run() {
  local label="$1" bin="$out/$1"
  rm -rf "$bin"
  mkdir -p "$bin"
  exe="$(fresh_program_folder "$program" "$bin")"
  [ -z "${2:-}" ] || printf '%s' "$2" | "$recordfile" encode "$bin/state0.dat"
  "$exe" 2>"$out/$label.err" &
  pid=$!
  local win
  win=$(window_of_size "Bubble Drizzler" 400x271) || {
    echo "FAIL: $label: no main menu"
    kill -0 "$pid" 2>/dev/null && echo "(the program runs)" || echo "(the program has ended)"
    for w in $(xdotool search --name "Bubble Drizzler" 2>/dev/null); do
      echo "window $w: $(xdotool getwindowgeometry "$w" 2>&1 | tr '\n' ' ')"
    done
    fail=1
  }
  if [ -n "$win" ]; then close_with_escape "$pid" "$win" || fail=1; fi
  pid=""
  effects=$(effects_in "$bin/state0.dat" 2>&1 || true)
}

desktop_animations false
run first-start-reduced
expect "a first start where the portal says animations are off turns Effects off" "$effects" "v == 0"
run chosen-on-reduced $'0\t1\t1\t1\t0\t'
expect "the player's Effects on stays where the portal says animations are off" "$effects" "v == 1"
desktop_animations true
run first-start-animated
expect "a first start where the portal says animations are on keeps Effects on" "$effects" "v == 1"
[ "$fail" -eq 0 ] && echo "reduced motion from the portal: ok"
exit "$fail"
