#!/usr/bin/env bash
# Real-window check of the game as a package installs it: started by its command from an
# unpacked, read-only tree with a fresh home, it shows the intro, takes a click, shows the menu,
# ends on Esc with exit code 0, and writes its settings into the XDG data folder only; the record
# files an earlier run left in the program directory are moved there, never over newer ones.
# Usage: installed_game_test.sh <unpacked root> <desktop id> [output folder] [recordfile]
set -euo pipefail
root="$(cd "$1" && pwd)"
app_id="$2"
out="${3:-$(mktemp -d)}"
recordfile="${4:-}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

command="$root/usr/games/bubble-drizzler"
progdir="$root/usr/lib/bubble-drizzler"
fail=0
ok() { echo "ok: $1"; }
bad() { echo "FAIL: $1"; fail=1; }

# A player's fresh account: nothing of the game's in it yet.
home="$out/home"
xdg="$out/xdg-data"
rm -rf "$home" "$xdg"
mkdir -p "$home"
rm -f "$out"/*.png "$out"/*.log

# An earlier version, run as root, left record files in the program directory; the player's
# XDG data folder already holds a newer save of one packing.
printf 'earlier save of Hexagons' >"$progdir/save1.dat"
printf 'earlier save of Bubbles' >"$progdir/save2.dat"
touch -d '2 days ago' "$progdir/save1.dat" "$progdir/save2.dat"
mkdir -p "$xdg/bubble-drizzler"
printf 'newer save of Bubbles' >"$xdg/bubble-drizzler/save2.dat"
trap 'rm -f "$progdir/save1.dat" "$progdir/save2.dat"' EXIT

# The installed program directory cannot be written. Root may write into any folder whatever
# its mode, so there the game runs in a mount namespace that sees the folder read-only.
chmod -R a-w "$progdir"
trap 'chmod -R u+w "$progdir" 2>/dev/null || true; rm -f "$progdir/save1.dat" "$progdir/save2.dat"' EXIT
launch=()
if touch "$progdir/.probe" 2>/dev/null; then
  rm -f "$progdir/.probe"
  launch=(unshare --mount sh -c 'mount --bind -o ro "$0" "$0" && exec "$@"' "$progdir")
fi
(cd "$progdir" && find . | sort) >"$out/progdir.before"

# The desktop groups the window with its launcher only when no one else set the class.
env -u SDL_VIDEO_X11_WMCLASS -u SDL_VIDEO_WAYLAND_WMCLASS HOME="$home" XDG_DATA_HOME="$xdg" \
  "${launch[@]}" "$command" >"$out/game.log" 2>&1 &
pid=$!
cleanup() {
  kill "$pid" 2>/dev/null || true
  chmod -R u+w "$progdir" 2>/dev/null || true
  rm -f "$progdir/save1.dat" "$progdir/save2.dat"
}
trap cleanup EXIT

win=$(wait_for_window "Bubble Drizzler") || { echo "FAIL: no window"; cat "$out/game.log"; exit 1; }
geometry() { eval "$(xdotool getwindowgeometry --shell "$1")"; wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT; }
shot() { import -window root -crop "${ww}x${wh}+${wx}+${wy}" +repage "$out/$1.png"; }
# Spread of the grey levels: a window that draws its pictures is far from one flat colour.
spread() { convert "$out/$1.png" -colorspace gray -format "%[fx:standard_deviation]" info:; }
expect() {  # description value awk-condition-on-v
  if awk -v v="$2" "BEGIN { exit !($3) }"; then ok "$1 ($2)"; else bad "$1 ($2)"; fi
}
# Waits up to 10 s for a window of the program named "Bubble Drizzler" of size $1 x $2.
wait_for_size() {
  local w
  for _ in $(seq 100); do
    for w in $(xdotool search --name "Bubble Drizzler" 2>/dev/null); do
      geometry "$w" 2>/dev/null || continue
      [ "$ww" = "$1" ] && [ "$wh" = "$2" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

class=$(xprop -id "$win" WM_CLASS 2>/dev/null || true)
[ "$class" = "WM_CLASS(STRING) = \"$app_id\", \"$app_id\"" ] && ok "window class is the desktop id" ||
  bad "window class: $class"

geometry "$win"
sleep 0.5
shot first
[ "$ww" = 400 ] && [ "$wh" = 400 ] && ok "intro 400 x 400" || bad "first window ${ww} x ${wh}, not the 400 x 400 intro"
expect "intro shows its picture" "$(spread first)" "v > 0.05"
# A click closes the intro; the main menu follows.
xdotool mousemove $((wx + 200)) $((wy + 200)) click 1
if win=$(wait_for_size 400 271); then
  ok "main menu 400 x 271 after a click"
  geometry "$win"
  sleep 0.5
  shot menu
  expect "menu shows its items" "$(spread menu)" "v > 0.05"
else
  bad "no main menu after the click"
fi

# Before anything is saved the XDG data folder holds the lock of the running copy and the
# earlier run's files: the older one moved over, the newer one kept.
held=$(ls -A "$xdg/bubble-drizzler" | tr '\n' ' ')
[ "$held" = "instance.lock save1.dat save2.dat " ] && ok "data folder: $held" || bad "data folder holds: $held"
cmp -s "$progdir/save1.dat" "$xdg/bubble-drizzler/save1.dat" &&
  ok "the earlier run's save moved to the XDG data folder" || bad "save1.dat was not moved"
[ "$(cat "$xdg/bubble-drizzler/save2.dat")" = "newer save of Bubbles" ] &&
  ok "a newer save in the XDG data folder is kept" || bad "save2.dat was overwritten"

start=$(date +%s%N)
if close_with_escape "$pid" "$win"; then
  ok "Esc ends the program with exit code 0 in $(( ($(date +%s%N) - start) / 1000000 )) ms"
else
  cat "$out/game.log"
  fail=1
fi
pid=""

state="$xdg/bubble-drizzler/state0.dat"
[ -s "$state" ] && ok "settings written to \$XDG_DATA_HOME/bubble-drizzler/state0.dat" ||
  bad "no $state; data folder holds: $(ls -A "$xdg" 2>/dev/null || true)"
if [ -n "$recordfile" ] && [ -s "$state" ]; then
  "$recordfile" decode "$state" >"$out/state0.txt" && ok "state0.dat is a sound record file" ||
    bad "state0.dat is not a sound record file"
fi
(cd "$progdir" && find . | sort) >"$out/progdir.after"
diff "$out/progdir.before" "$out/progdir.after" >"$out/progdir.diff" && ok "program directory unchanged" ||
  bad "program directory changed: $(cat "$out/progdir.diff")"
[ ! -e "$home/.local/share/bubble-drizzler" ] && ok "nothing in the default data folder" ||
  bad "wrote into ~/.local/share/bubble-drizzler although XDG_DATA_HOME was set"

[ "$fail" -eq 0 ] && echo "installed game: ok (screenshots in $out)"
exit "$fail"
