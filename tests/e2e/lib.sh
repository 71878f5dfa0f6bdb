# Shared steps of the real-window checks; source it from a check after `set -euo pipefail`.

# Re-runs the calling check under its own Xvfb (1280 x 1024, 24-bit; a check that needs a
# larger screen sets BDZ_XVFB_SCREEN first, as with_xvfb.sh says) unless it runs in one.
xvfb_reexec() {
  if [ -z "${DISPLAY:-}" ] || [ -z "${BDZ_IN_XVFB:-}" ]; then
    exec env BDZ_IN_XVFB=1 "$(dirname "${BASH_SOURCE[0]}")/with_xvfb.sh" "$0" "$@"
  fi
}

# Prints the id of the first window named $1. Waits up to 20 s: a loaded machine may take a
# while to start a program.
wait_for_window() {
  local w
  for _ in $(seq 200); do
    w=$(xdotool search --name "$1" 2>/dev/null | head -n 1) && [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# Prints the id of a window named $1 whose size is $2 (WxH). Waits up to 20 s.
window_of_size() {
  local w WIDTH HEIGHT
  for _ in $(seq 200); do
    for w in $(xdotool search --name "$1" 2>/dev/null); do
      # A window that goes meanwhile (the intro making way for the menu) has no size.
      WIDTH="" HEIGHT=""
      eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || true
      [ "${WIDTH}x$HEIGHT" = "$2" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# Presses Esc in window $2 and waits up to 2 s for process $1 to end with status 0; says what
# went wrong and returns 1 otherwise.
close_with_escape() {
  local pid="$1" win="$2" status=0
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  # The window may be gone before the key is released.
  xdotool key --window "$win" Escape 2>/dev/null || true
  # A loaded machine may take seconds to end the program; a program that does not end at all
  # is the fault.
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  # When the window goes at the press, xdotool may fail before the release and leave Esc held
  # on the display server, whose repeats would then end the next program at once.
  xdotool keyup Escape 2>/dev/null || true
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: still running 30 s after Esc"
    kill "$pid"
    return 1
  fi
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; return 1; }
}

# Screenshots of the window at ($wx, $wy) of size $ww x $wh, kept as $out/NAME.png.
shot() { import -window root -crop "${ww}x${wh}+${wx}+${wy}" +repage "$out/$1.png"; }
# Waits until two screenshots 0.4 s apart agree: what moves has come to rest.
still_shot() {
  for _ in $(seq 30); do
    shot "$1"; sleep 0.4; shot "$1.again"
    [ "$(compare -metric AE "$out/$1.png" "$out/$1.again.png" null: 2>&1 || true)" = 0 ] && break
  done
  rm -f "$out/$1.again.png"
}
# Takes shot $1 until its region (w h x y: $3-$6) differs from shot $2 in more than $7 pixels,
# for at most 10 s, and prints the count. A still pair of shots 0.4 s apart can come while a
# loaded machine holds the picture back mid-animation; what is awaited here has to come.
shot_until_changed() {
  local v=0 start=$SECONDS
  for _ in $(seq 40); do
    v=$(changed "$2" "$1" "$3" "$4" "$5" "$6")
    awk -v v="$v" -v m="$7" 'BEGIN { exit !(v > m) }' && break
    sleep 0.25
    shot "$1"
  done
  [ $((SECONDS - start)) -gt 1 ] && echo "note: shot $1 changed after $((SECONDS - start)) s" >&2
  echo "$v"
}
# The part of a screenshot that is pure black: where no window has painted yet.
black_part() { convert "$out/$1.png" -fill white +opaque black -colorspace gray -format "%[fx:1-mean]" info:; }
# As still_shot, of a window just opened or resized, which shows black until the program has
# drawn it, and that for long enough under a slow build for two shots to agree on it.
painted_shot() {
  for _ in $(seq 40); do
    still_shot "$1"
    awk -v v="$(black_part "$1")" 'BEGIN { exit !(v < 0.3) }' && return 0
    sleep 0.25
  done
}
# The Squares board in shot $1 (a game at 800 wide): cells[17 * row + column] holds the
# colour at the middle of each cell as "r g b".
read_squares_board() {
  local col x row
  local -a column
  cells=()
  for col in $(seq 0 16); do
    x=$((29 + 32 * col))
    mapfile -t column < <(convert "$(crop "$1" 32 544 $x 13)" -scale '1x17!' -depth 8 txt:- |
      sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p')
    for row in $(seq 0 16); do cells[$((17 * row + col))]="${column[$row]}"; done
  done
}
# Whether cells $1 and $2 hold the same ball: colours a few steps apart, and a ball's strong
# colour, not the pale empty board.
same_ball() {
  local r1 g1 b1 r2 g2 b2 d max min
  read -r r1 g1 b1 <<<"${cells[$1]}"
  read -r r2 g2 b2 <<<"${cells[$2]}"
  d=$(( (r1 > r2 ? r1 - r2 : r2 - r1) + (g1 > g2 ? g1 - g2 : g2 - g1) + (b1 > b2 ? b1 - b2 : b2 - b1) ))
  max=$(( r1 > g1 ? (r1 > b1 ? r1 : b1) : (g1 > b1 ? g1 : b1) ))
  min=$(( r1 < g1 ? (r1 < b1 ? r1 : b1) : (g1 < b1 ? g1 : b1) ))
  [ "$d" -le 6 ] && [ $((max - min)) -gt 60 ]
}
# The window point of the middle of cell (column, row) of the Squares board.
cell_point() { echo "$((29 + 32 * $1 + 16)) $((13 + 32 * $2 + 16))"; }
# The middle of the lower ball of two equal vertical neighbours on the Squares board of shot $1.
find_group() {
  local col row
  read_squares_board "$1"
  for col in $(seq 0 16); do
    for row in $(seq 15 -1 0); do
      same_ball $((17 * row + col)) $((17 * (row + 1) + col)) && { cell_point "$col" $((row + 1)); return 0; }
    done
  done
  return 1
}
# The middle of a ball with no equal neighbour on the Squares board of shot $1: a click on it
# is a miss.
find_lone_ball() {
  local col row i r g b max min
  read_squares_board "$1"
  for row in $(seq 16 -1 0); do
    for col in $(seq 0 16); do
      i=$((17 * row + col))
      read -r r g b <<<"${cells[$i]}"
      max=$(( r > g ? (r > b ? r : b) : (g > b ? g : b) ))
      min=$(( r < g ? (r < b ? r : b) : (g < b ? g : b) ))
      [ $((max - min)) -gt 60 ] || continue
      [ "$row" -gt 0 ] && same_ball "$i" $((i - 17)) && continue
      [ "$row" -lt 16 ] && same_ball "$i" $((i + 17)) && continue
      [ "$col" -gt 0 ] && same_ball "$i" $((i - 1)) && continue
      [ "$col" -lt 16 ] && same_ball "$i" $((i + 1)) && continue
      cell_point "$col" "$row"
      return 0
    done
  done
  return 1
}
# A region of a screenshot for ImageMagick: crop NAME w h x y.
crop() { echo "$out/$1.png[${2}x${3}+${4}+${5}]"; }
# Points the pointer at the empty screen below the windows.
away() { xdotool mousemove 5 1015; sleep 0.3; }
# Reports "ok" or "FAIL" (and sets fail=1): expect description value awk-condition-on-v.
expect() {
  if awk -v v="$2" "BEGIN { exit !($3) }"; then echo "ok: $1 ($2)"; else echo "FAIL: $1 ($2)"; fail=1; fi
}
# Mean saturation (HSB) and brightness of a region: saturation NAME w h x y.
saturation() { convert "$(crop "$@")" -colorspace HSB -channel G -separate -format "%[fx:mean]" info:; }
brightness() { convert "$(crop "$@")" -colorspace gray -format "%[fx:mean]" info:; }
# Pixels that differ in one region of two screenshots: changed A B w h x y.
changed() {
  compare -metric AE -fuzz 2% "$(crop "$1" "$3" "$4" "$5" "$6")" "$(crop "$2" "$3" "$4" "$5" "$6")" null: 2>&1 || true
}

# Makes a fresh data folder $1 for game_screen_demo: the program directory's pictures and
# sounds ($2) linked in, no record files; the screenshots of earlier runs in $3 go.
fresh_demo_data() {
  rm -rf "$1"
  mkdir -p "$1"
  ln -s "$2/clp" "$1/clp"
  ln -s "$2/wav" "$1/wav"
  rm -f "$3"/*.png
}

# Copies the program $1 into the folder $2 (which exists) with its pictures, sounds and icon
# linked in, so that the record files it writes land in a folder of the check's own; prints
# the copy's path.
fresh_program_folder() {
  local src
  src="$(cd "$(dirname "$1")" && pwd)"
  cp "$1" "$2/"
  for data in clp wav icon.bmp; do
    if [ -e "$src/$data" ]; then ln -s "$src/$data" "$2/$data"; fi
  done
  # The checks play at the game's own size; a first start's size suits the screen instead,
  # which zoom_test.sh checks (it removes this file).
  printf 'zoom=800\n' >"$2/window.txt"
  echo "$2/$(basename "$1")"
}

# SDL parks a shaped window off the screen (at -1000, -1000) while it gives a new size its
# shape, and a game screen then takes its remembered place: waits (up to 10 s; a sanitizer
# build on a loaded machine is slow) until window $1 stands still on the screen, then sets
# wx, wy, ww and wh.
settled_geometry() {
  local last=""
  for _ in $(seq 100); do
    eval "$(xdotool getwindowgeometry --shell "$1")"
    [ "$X" != -1000 ] && [ "$X,$Y,$WIDTH,$HEIGHT" = "$last" ] && break
    last="$X,$Y,$WIDTH,$HEIGHT"
    sleep 0.1
  done
  wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
}
