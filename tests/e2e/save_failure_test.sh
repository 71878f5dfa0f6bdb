#!/usr/bin/env bash
# Real-window check of a save on a full disk. The program folder (where a build keeps its
# record files) is a small tmpfs of its own, in a mount namespace of the check's own (as root
# a plain `unshare -m`, otherwise `unshare -rm`). A first run leaves Squares with a save; the
# disk is then filled to the last byte, and a second run restores Squares, bursts a group and
# leaves it for Hexagons: the save fails with ENOSPC. The player is told once, in the game's
# own notice ("Not saved"), stderr names each file with the reason, the program ends with
# status 4, and the save, the settings and the window file on disk are byte for byte those of
# the first run. A third run on the folder made read-only ends the same way, for its reason.
# Usage: save_failure_test.sh <bubble-drizzler> [output folder]
set -euo pipefail
program="$1"
out="${2:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

# A private mount namespace: the tmpfs goes away with the check, whatever becomes of it.
if [ -z "${BDZ_IN_MOUNT_NS:-}" ]; then
  if [ "$(id -u)" = 0 ]; then ns=(unshare -m); else ns=(unshare -rm); fi
  if ! "${ns[@]}" true 2>/dev/null; then
    echo "SKIP: no mount namespace here (${ns[*]} refused), so no small disk to fill"
    exit 77
  fi
  exec env BDZ_IN_MOUNT_NS=1 "${ns[@]}" "$0" "$@"
fi

bin="$out/bin"
mkdir -p "$bin"
umount "$bin" 2>/dev/null || true
rm -rf "${bin:?}"/* "$out"/*.png "$out"/*.err "$out/first"
# Room for the program and its few small files; the pictures and sounds are links.
size_kb=$(( $(stat -c %s "$program") / 1024 + 1024 ))
mount -t tmpfs -o "size=${size_kb}k" tmpfs "$bin"
exe="$(fresh_program_folder "$program" "$bin")"

fail=0
pid=""
cleanup() { [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true; }
trap cleanup EXIT
die() { echo "FAIL: $1"; cat "$out"/run*.err 2>/dev/null || true; exit 1; }

# The id of the mapped window named $1 with the client size $2 x $3, waiting up to 20 s.
window_sized() {
  local w
  for _ in $(seq 200); do
    for w in $(xdotool search --name "$1" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$WIDTH" = "$2" ] && [ "$HEIGHT" = "$3" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# Intro, main menu, Squares: leaves the game screen's geometry in wx, wy.
open_squares() {
  local win
  win=$(window_sized "Bubble Drizzler" 400 400) || die "no intro window"
  settled_geometry "$win"
  xdotool mousemove $((wx + 200)) $((wy + 380)) click 1
  win=$(window_sized "Bubble Drizzler" 400 271) || die "no main menu"
  settled_geometry "$win"
  away
  painted_shot menu
  xdotool mousemove $((wx + 200)) $((wy + 140)) click 1
  win=$(window_sized "Bubble Drizzler" 800 600) || die "no Squares screen"
  settled_geometry "$win"
  away
  painted_shot squares
}

# From the game screen: the menu over it, then Hexagons, which leaves Squares with a save.
leave_for_hexagons() {
  local menu
  xdotool mousemove $((wx + 684)) $((wy + 191)) click 1
  menu=$(window_sized "" 400 271) || die "no menu over the game"
  settled_geometry "$menu"
  xdotool mousemove $((wx + 200)) $((wy + 180))
  sleep 0.3
  xdotool click 1
}

# The quit button of the game screen at ($gx, $gy), then Enter in its confirmation; waits up
# to 20 s for the end and leaves the exit status in `status`.
quit_game() {
  local confirm
  xdotool mousemove $((gx + 771)) $((gy + 18)) click 1
  confirm=$(window_sized "" 340 300) || die "no quit confirmation"
  sleep 1.5
  xdotool windowfocus --sync "$confirm" 2>/dev/null || true
  xdotool key --window "$confirm" Return
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && die "still running 20 s after the quit was confirmed"
  status=0
  wait "$pid" || status=$?
  pid=""
}

# The first run: Squares is left with a save, on a disk with room.
"$exe" 2>"$out/run1.err" &
pid=$!
open_squares
leave_for_hexagons
for _ in $(seq 100); do [ -s "$bin/save0.dat" ] && break; sleep 0.1; done
[ -s "$bin/save0.dat" ] || die "the first run wrote no save0.dat"
win=$(window_sized "Bubble Drizzler" 800 600) || die "no Hexagons screen"
settled_geometry "$win"
gx=$wx gy=$wy
quit_game
[ "$status" -eq 0 ] || { echo "FAIL: first run: exit status $status"; fail=1; }
mkdir -p "$out/first"
for f in save0.dat state0.dat window.txt; do
  [ -s "$bin/$f" ] || die "the first run wrote no $f"
  cp "$bin/$f" "$out/first/$f"
done

# The disk filled to its last block.
dd if=/dev/zero of="$bin/filler" bs=4k 2>/dev/null || true
if dd if=/dev/zero of="$bin/probe" bs=1 count=1 2>/dev/null && [ -s "$bin/probe" ]; then
  die "the disk still takes bytes"
fi
rm -f "$bin/probe"
echo "disk full: $(df -k "$bin" | tail -n 1)"

# The second run: Squares comes back, a group bursts, and leaving it cannot be saved.
"$exe" 2>"$out/run2.err" &
pid=$!
open_squares
target=""
for row in $(seq 16 -1 1); do
  for col in $(seq 0 16); do
    x=$((29 + 32 * col + 16)) y=$((13 + 32 * row + 16))
    a=$(convert "$out/squares.png" -format "%[pixel:p{$x,$y}]" info:)
    b=$(convert "$out/squares.png" -format "%[pixel:p{$x,$((y - 32))}]" info:)
    [ "$a" = "$b" ] && { target="$x $y"; break 2; }
  done
done
[ -n "$target" ] || die "no two equal neighbours on the restored board"
read -r tx ty <<<"$target"
xdotool mousemove $((wx + tx)) $((wy + ty))
sleep 0.4
xdotool click 1
sleep 1
leave_for_hexagons
box=$(wait_for_window '^Not saved') || die "no notice told the player that the game was not saved"
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$box")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/not_saved.png" || true
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key --window "$box" Return
gone=""
for _ in $(seq 200); do
  xdotool search --name '^Not saved' >/dev/null 2>&1 || { gone=yes; break; }
  sleep 0.1
done
[ -n "$gone" ] || die "the notice still open 20 s after Enter"
win=$(window_sized "Bubble Drizzler" 800 600) || die "no Hexagons screen after the notice"
settled_geometry "$win"
gx=$wx gy=$wy
quit_game
echo "second run: exit status $status; stderr:"
cat "$out/run2.err"
[ "$status" -eq 4 ] || { echo "FAIL: exit status $status, not 4"; fail=1; }
for f in save0.dat state0.dat window.txt; do
  grep -qF "could not save $bin/$f: the disk is full" "$out/run2.err" ||
    { echo "FAIL: stderr does not tell that $f could not be saved for a full disk"; fail=1; }
  cmp -s "$bin/$f" "$out/first/$f" || { echo "FAIL: $f on disk changed"; fail=1; }
done
# Told once: the quit's own saves failed for the same reason and opened no second notice.
expect "notices opened in the run" "$(xdotool search --name '^Not saved' 2>/dev/null | wc -l || true)" "v == 0"
told=$(grep -c "could not save $bin/save0.dat" "$out/run2.err" || true)
[ "$told" -eq 1 ] || { echo "FAIL: the failed save0.dat told $told times, not once"; fail=1; }
ls -a "$bin" | grep -q '\.tmp$' && { echo "FAIL: a temporary file was left behind"; fail=1; }

# A third run on the same disk made read-only: Squares comes back and the quit cannot save it.
# The end says so on stderr, with status 4, and nothing on disk changes. A build whose own
# folder cannot be written keeps its files in the user data folder, so that one is on the
# read-only disk too, holding the first run's files.
rm -f "$bin/filler"
user="$bin/xdg/bubble-drizzler"
mkdir -p "$user"
cp "$out/first/"* "$user/"
mount -o remount,ro "$bin"
XDG_DATA_HOME="$bin/xdg" "$exe" 2>"$out/run3.err" &
pid=$!
open_squares
gx=$wx gy=$wy
quit_game
echo "read-only run: exit status $status; stderr:"
cat "$out/run3.err"
[ "$status" -eq 4 ] || { echo "FAIL: read-only: exit status $status, not 4"; fail=1; }
grep -qF "could not save $user/save0.dat: the folder may not be written" "$out/run3.err" ||
  { echo "FAIL: read-only: stderr does not tell that save0.dat could not be saved and why"; fail=1; }
for f in save0.dat state0.dat window.txt; do
  cmp -s "$user/$f" "$out/first/$f" || { echo "FAIL: read-only: $f on disk changed"; fail=1; }
done

[ "$fail" -eq 0 ] && echo "save_failure: ok (screenshots in $out)"
exit "$fail"
