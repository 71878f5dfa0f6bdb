#!/usr/bin/env bash
# Real-window check of the game on native Wayland: a headless sway (started as an unprivileged
# user when the check runs as root, as sway refuses root) with the program on SDL's Wayland
# driver, driven by keys alone (wtype) and seen through grim's screenshots. The same play runs
# first under Xvfb with xdotool, and every Wayland screenshot is compared with the X11 one of
# the same screen: the intro, the menu, a restored Squares game, the game after a burst by
# the keyboard, the options, help, Top 10 and quit dialogs. Then sway resizes the game, which
# keeps 4 : 3 and paints the new size; Ctrl+Q and Enter end the program with status 0, and the
# window file holds the size but no place (Wayland has none to give). A dialog over the
# resized game stands where sway puts it, centred on the output, with the size it keeps.
# Then the output's scale becomes 2: the game at 1200 x 900 pixels is a window of 600 x 450
# units, drawn with the output's pixels, and grim's shots of the game, its burst by the
# keyboard and the options are compared with the same run at 1200 x 900 under Xvfb: sharp,
# not enlarged after drawing (a blurred picture differs from the X11 one in most of its edges).
# A machine where sway cannot start fails the check: it does not pass unseen.
# Usage: wayland_test.sh <bubble-drizzler> <recordfile> [output folder]
set -euo pipefail
program="$1"
recordfile="$2"
out="${3:-$(mktemp -d)}"
mkdir -p "$out"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export BDZ_XVFB_SCREEN=1920x1080x24

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

for tool in sway swaymsg grim wtype jq; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup.sh installs it)"; exit 1; }
done

fail=0
pid=""
sway_pid=""
runtime=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
  fi
  [ -n "$runtime" ] && rm -rf "$runtime"
  return 0
}
trap cleanup EXIT
die() { echo "FAIL: $1"; cat "$out/$run.err" 2>/dev/null || true; exit 1; }

# A Squares game in progress on a checkerboard of two colours (every ball alone) but for a
# column of three equal balls under the middle cell, where the keyboard's ring starts: Space
# bursts them. Values as program_tour_test.sh writes them.
save_game() {
  {
    printf '1\t1\t0\t100\t0\t2\t5\t4\t0\t1\t'
    for row in $(seq 0 16); do
      for col in $(seq 0 16); do
        if [ "$col" -eq 8 ] && [ "$row" -ge 8 ] && [ "$row" -le 10 ]; then printf '0\t'
        else printf '%d\t' $(((row + col) % 2)); fi
      done
    done
  } >"$out/save0.txt"
  "$recordfile" encode "$1/save0.dat" <"$out/save0.txt"
}

# --- How each display system is driven: find a window, press keys, take a screenshot. ---
# find_window TITLE-REGEX [WxH]: waits up to 30 s; sets wx wy ww wh.
x11_find() {
  local w
  for _ in $(seq 300); do
    for w in $(xdotool search --name "$1" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$X" = -1000 ] && continue
      if [ -z "${2:-}" ] || [ "${WIDTH}x$HEIGHT" = "$2" ]; then
        wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT found=$w
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}
x11_keys() { xdotool windowfocus --sync "$found" 2>/dev/null || true; xdotool key --delay 60 "$@"; sleep 0.2; }
x11_shot() { import -window root -crop "${ww}x${wh}+${wx}+${wy}" +repage "$1"; }
x11_gone() { ! xdotool search --name "$1" >/dev/null 2>&1; }

sway_tree() { swaymsg -s "$swaysock" -t get_tree; }
wl_find() {
  local line
  for _ in $(seq 300); do
    line=$(sway_tree | jq -r --arg t "$1" \
      '[.. | objects | select(.type? == "floating_con" or .type? == "con") | select((.name // "") | test($t))
        | "\(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height) \(.id)"] | .[]' 2>/dev/null || true)
    while read -r X Y W H id; do
      [ -n "${id:-}" ] || continue
      if [ -z "${2:-}" ] || [ "${W}x$H" = "$2" ]; then
        wx=$X wy=$Y ww=$W wh=$H found=$id
        return 0
      fi
    done <<<"$line"
    sleep 0.1
  done
  return 1
}
# xdotool's key names to wtype's: ctrl+o, Escape, F1, space, Down, Return.
wl_keys() {
  local k
  swaymsg -s "$swaysock" "[con_id=$found] focus" >/dev/null 2>&1 || true
  for k in "$@"; do
    # Each wtype brings a keymap of its own, and the first key right after it can be lost
    # while the program takes the keymap: a pause first, and keys held a moment.
    if [[ "$k" == ctrl+* ]]; then wtype -s 250 -M ctrl -P "${k#ctrl+}" -s 80 -p "${k#ctrl+}" -m ctrl
    else wtype -s 250 -P "$k" -s 80 -p "$k"; fi
  done
  sleep 0.2
}
wl_shot() { grim -g "$wx,$wy ${ww}x$wh" "$1"; }
wl_gone() { [ -z "$(sway_tree | jq -r --arg t "$1" '.. | objects | select((.name // "") | test($t)) | .id' 2>/dev/null)" ]; }

# What is on the screen, for a failure's report.
list_windows() {
  if [ "$sys" = x11 ]; then
    for w in $(xdotool search --name . 2>/dev/null); do
      echo "window: $(xdotool getwindowname "$w" 2>/dev/null) $(xdotool getwindowgeometry --shell "$w" 2>/dev/null | tr '\n' ' ')"
    done
  else
    sway_tree | jq -c '.. | objects | select(.type? == "floating_con" or .type? == "con") | {name, rect}'
  fi
}
find_window() { "${sys}_find" "$@"; }
keys() { "${sys}_keys" "$@"; }
gone() { "${sys}_gone" "$@"; }
# Waits until two screenshots 0.4 s apart agree (what moves has come to rest), up to 12 s.
settled() {
  local name="$out/$sys-$1.png"
  for _ in $(seq 30); do
    "${sys}_shot" "$name"; sleep 0.4; "${sys}_shot" "$name.again.png"
    [ "$(compare -metric AE "$name" "$name.again.png" null: 2>&1 || true)" = 0 ] && break
  done
  rm -f "$name.again.png"
}

# Opens a dialog by its key over the game, screenshots it, closes it with Esc.
dialog_round() {
  local opener="$1" title="$2" name="$3"
  local opened=""
  # A key that came while the game was still disabled under the dialog closed before is
  # pressed again, up to 3 times.
  for _ in 1 2 3; do
    find_window '^Bubble Drizzler$' "$game_size" || die "the game window went away"
    keys "$opener"
    find_window "^$title" && { opened=1; break; }
  done
  [ -n "$opened" ] || { echo "FAIL: $sys: $opener opened no $title window"; fail=1; return 0; }
  # A dialog over a resized game takes the game's scale after it is made: its size settles.
  local last=""
  for _ in $(seq 50); do
    find_window "^$title" || break
    [ "$wx $wy $ww $wh" = "$last" ] && break
    last="$wx $wy $ww $wh"
    sleep 0.3
  done
  dialog_size="${ww}x$wh"
  dialog_x=$wx dialog_y=$wy dialog_w=$ww dialog_h=$wh dialog_rect="$ww x $wh at $wx,$wy"
  if [ "$name" = quit ]; then sleep 1.5; "${sys}_shot" "$out/$sys-quit.png"; else settled "$name"; fi
  # A key lost on the way (see wl_keys) is pressed again, up to 3 times over 45 s.
  for _ in 1 2 3; do
    keys Escape
    for _ in $(seq 150); do gone "^$title" && break; sleep 0.1; done
    gone "^$title" && break
    find_window "^$title" || true
  done
  gone "^$title" || { echo "FAIL: $sys: $title still open after Esc"; fail=1; }
  sleep 0.3
}

# Sway puts a new floating window at the middle of the output, whatever the program asks: a
# dialog made at the size it keeps stands centred there (within a pixel or two of rounding).
# Uses the rectangle dialog_round found last.
expect_centred_on_output() {
  local output
  output=$(swaymsg -s "$swaysock" -t get_outputs | jq -r '.[0].rect | "\(.x) \(.y) \(.width) \(.height)"')
  read -r ox oy ow oh <<<"$output"
  expect "$sys: the $1 dialog ($dialog_rect) centred on the output (${ow}x$oh): columns off" \
    "$(( (2 * dialog_x + dialog_w) - (2 * ox + ow) ))" "v >= -4 && v <= 4"
  expect "$sys: the $1 dialog ($dialog_rect) centred on the output (${ow}x$oh): rows off" \
    "$(( (2 * dialog_y + dialog_h) - (2 * oy + oh) ))" "v >= -4 && v <= 4"
}

# The whole play on one display system; its program folder is $out/$sys.
play() {
  sys="$1"
  run="$sys"
  local bin="$out/$sys/bin"
  rm -rf "$out/$sys" "$out/$sys-"*.png
  mkdir -p "$bin"
  exe="$(fresh_program_folder "$program" "$bin")"
  save_game "$bin"
  shift
  # The pointer away from where windows open: an item under it would light up.
  [ "$sys" = x11 ] && xdotool mousemove 0 0
  env "$@" "$exe" 2>"$out/$sys.err" &
  pid=$!
  find_window '^Bubble Drizzler$' 400x400 || die "$sys: no intro window"
  # Its balls move until it ends: one shot a moment after it came up.
  sleep 1
  "${sys}_shot" "$out/$sys-intro.png"
  [ "$sys" = wl ] && grim -g "0,0 1x1" "$out/wl-desktop.png"
  # The intro ends by itself after a few seconds (a key would end it at once, and could be
  # taken by the menu as it opens).
  find_window '^Bubble Drizzler$' 400x271 || { list_windows; die "$sys: no main menu"; }
  # Down lights the first game when none is lit and the second when the first is: Up then
  # comes back to the first either way.
  keys Down Up
  settled menu
  keys Return
  game_size=800x600
  find_window '^Bubble Drizzler$' 800x600 || die "$sys: no Squares screen"
  sleep 0.5
  settled restored
  keys Down space
  sleep 1
  settled burst
  dialog_round ctrl+o "Options" options
  dialog_round F1 "Help" help
  dialog_round ctrl+t "Top 10" top10
  # The quit question's words move for ever: one shot once it has come up; Esc keeps playing.
  dialog_round ctrl+q "Quit" quit
  if [ "$sys" = wl ]; then
    # The compositor sizes the window; the game keeps 4 : 3 and paints the new size.
    find_window '^Bubble Drizzler$' "$game_size" || die "the game window went away"
    swaymsg -s "$swaysock" "[con_id=$found] resize set 1000 700" >/dev/null || true
    if find_window '^Bubble Drizzler$' 1000x750; then
      echo "ok: wl: resized by the compositor to 1000 x 700, the game took 1000 x 750"
      game_size=1000x750
      sleep 0.5
      settled resized
      dialog_round ctrl+o "Options" options-resized
      expect_centred_on_output options-resized
      # 351 x 530 at 800, times 1000 / 800.
      [ "$dialog_size" = 439x662 ] && echo "ok: wl: the options follow the game's size (439x662)" ||
        { echo "FAIL: wl: the options over the 1000-wide game are $dialog_size, not 439x662"; fail=1; }
    else
      find_window '^Bubble Drizzler$' || true
      echo "FAIL: wl: after a resize to 1000 x 700 the game is ${ww}x$wh, not 1000x750"; fail=1
    fi
  fi
  find_window '^Bubble Drizzler$' || die "$sys: the game window went away"
  game_width=$ww
  quit_game
}

# Ctrl+Q, Enter to the question, and the program ends with status 0 (run $run).
quit_game() {
  keys ctrl+q
  find_window "^Quit" || die "$run: Ctrl+Q opened no question"
  sleep 1
  # An Enter lost on the way (see wl_keys) is pressed again while the question is still up,
  # up to 3 times.
  for _ in 1 2 3; do
    keys Return
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null || break
    find_window "^Quit" || break
  done
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && die "$run: still running 30 s after the quit was answered"
  local status=0
  wait "$pid" || status=$?
  pid=""
  expect "$run: exit status" "$status" "v == 0"
}

play x11 DISPLAY="$DISPLAY"

# --- sway, headless, as a user of its own when run as root. ---
runtime=$(mktemp -d)
cat >"$runtime/config" <<'EOF'
output HEADLESS-1 resolution 1920x1080 position 0 0 scale 1
xwayland disable
default_border none
default_floating_border none
focus_follows_mouse no
EOF
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$runtime"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod 700 "$runtime"
chmod 644 "$runtime/config"
"${as_user[@]}" env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$runtime/config" >"$out/sway.log" 2>&1 &
sway_pid=$!
swaysock=""
for _ in $(seq 300); do
  socket=$(ls "$runtime"/wayland-* 2>/dev/null | grep -v lock | head -n 1 || true)
  swaysock=$(ls "$runtime"/sway-ipc.* 2>/dev/null | head -n 1 || true)
  [ -n "$socket" ] && [ -n "$swaysock" ] && swaymsg -s "$swaysock" -t get_version >/dev/null 2>&1 && break
  kill -0 "$sway_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "${socket:-}" ] || [ -z "$swaysock" ]; then
  echo "FAIL: sway did not start:"; tail -n 20 "$out/sway.log"; exit 1
fi
export WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime"
play wl -u DISPLAY WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime"

# Both displays named: the game opens on X11 (the README says why); SDL_VIDEODRIVER=wayland
# is the player's choice of Wayland.
bin="$out/wl/bin"
for driver in unset wayland; do
  chosen=()
  sys=x11
  if [ "$driver" = wayland ]; then chosen=(SDL_VIDEODRIVER=wayland); sys=wl; fi
  env DISPLAY="$DISPLAY" WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" "${chosen[@]}" \
    "$bin/bubble-drizzler" 2>>"$out/choice.err" &
  pid=$!
  if find_window '^Bubble Drizzler$' 400x400; then
    echo "ok: with DISPLAY and WAYLAND_DISPLAY set and SDL_VIDEODRIVER $driver the game shows on $sys"
  else
    echo "FAIL: with both displays set and SDL_VIDEODRIVER $driver the game is not on $sys"; fail=1
  fi
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
done

# A display where no window can be shown (here: no EGL, so no renderer SDL can make) ends the
# start at once with one line saying why and status 2, instead of running unseen.
bin="$out/wl/bin"
status=0
env -u DISPLAY WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" \
  SDL_VIDEO_EGL_DRIVER=/nonexistent/libEGL.so.1 \
  timeout 60 "$bin/bubble-drizzler" 2>"$out/no-renderer.err" || status=$?
expect "no picture possible: exit status" "$status" "v == 2"
expect "no picture possible: one line on stderr" "$(wc -l <"$out/no-renderer.err")" "v == 1"
grep -q "Wayland" "$out/no-renderer.err" || { echo "FAIL: the line does not say why:"; cat "$out/no-renderer.err"; fail=1; }

# The same screens on both: a few percent of the pixels may differ (text hinted on another
# path, the pointer's hover), not the picture.
for name in intro menu restored burst options help top10 quit; do
  a="$out/x11-$name.png" b="$out/wl-$name.png"
  [ -f "$a" ] && [ -f "$b" ] || { echo "FAIL: no $name screenshot on both"; fail=1; continue; }
  if [ "$(identify -format '%wx%h' "$a")" != "$(identify -format '%wx%h' "$b")" ]; then
    echo "FAIL: $name is $(identify -format '%wx%h' "$a") on X11, $(identify -format '%wx%h' "$b") on Wayland"; fail=1; continue
  fi
  share=$(compare -metric AE -fuzz 8% "$a" "$b" null: 2>&1 || true)
  total=$(identify -format '%[fx:w*h]' "$a")
  # The question's words and the intro's balls move: they may stand elsewhere in their shots.
  # A game's board lights the group under the keyboard's ring, a little differently as the
  # ring came (a few cells' shading).
  case "$name" in quit | intro) limit=0.25 ;; restored | burst) limit=0.04 ;; *) limit=0.02 ;; esac
  expect "$name looks the same on Wayland as on X11 (share of pixels that differ)" \
    "$(awk -v d="${share%% *}" -v t="$total" 'BEGIN { printf "%.4f", d / t }')" "v < $limit"
done
# The burst changed the board: the game after the burst is not the restored one.
expect "the burst changed the board on Wayland" \
  "$(compare -metric AE -fuzz 8% "$out/wl-restored.png" "$out/wl-burst.png" null: 2>&1 || true)" "v > 500"
# The rounded corners are clear on Wayland, as the shaped window's are on X11: the intro's
# corner pixel is the desktop's own colour, taken where no window is.
color() { convert "$1" -format '%[pixel:p{0,0}]' info:; }
expect "the intro's corner shows the desktop on Wayland ($(color "$out/wl-intro.png") and $(color "$out/wl-desktop.png"))" \
  "$(compare -metric AE -fuzz 3% "$out/wl-intro.png[1x1+0+0]" "$out/wl-desktop.png" null: 2>&1 || true)" "v == 0"

if grep -E '^x=|^y=' "$out/wl/bin/window.txt"; then
  echo "FAIL: the Wayland run wrote a window place"; fail=1
else
  expect "the Wayland run kept the size" "$(sed -n 's/^zoom=//p' "$out/wl/bin/window.txt")" "v == $game_width"
fi
# --- An output of scale 2: the picture is drawn with its pixels. ---
# The game at 1200 x 900 pixels, from the menu: a shot once it is restored, the keyboard's
# burst, the options over it; then Ctrl+Q and Enter. On Wayland each size in units is half
# the pixels (grim shoots pixels); $1 names the run, the rest is its environment.
play_sharp() {
  sys="$1"
  run="$sys-2x"
  local bin="$out/$run/bin" half=1
  [ "$sys" = wl ] && half=2
  rm -rf "$out/$run" "$out/$sys-2x-"*.png
  mkdir -p "$bin"
  exe="$(fresh_program_folder "$program" "$bin")"
  printf 'zoom=1200\n' >"$bin/window.txt"
  save_game "$bin"
  shift
  [ "$sys" = x11 ] && xdotool mousemove 0 0
  env "$@" "$exe" 2>"$out/$run.err" &
  pid=$!
  # The menu is 400 x 271 pixels: 136 rows of units hold them.
  find_window '^Bubble Drizzler$' "$((400 / half))x$(((271 + half - 1) / half))" ||
    { list_windows; die "$run: no main menu"; }
  keys Down Up
  keys Return
  game_size="$((1200 / half))x$((900 / half))"
  find_window '^Bubble Drizzler$' "$game_size" || { list_windows; die "$run: no Squares screen at 1200 x 900 pixels"; }
  sleep 0.5
  settled 2x-restored
  keys Down space
  sleep 1
  settled 2x-burst
  dialog_round ctrl+o "Options" 2x-options
  [ "$sys" = wl ] && expect_centred_on_output 2x-options
  find_window '^Bubble Drizzler$' "$game_size" || die "$run: the game window went away"
  quit_game
  # The size is kept in pixels, the size the game draws.
  expect "$run: the kept size" "$(sed -n 's/^zoom=//p' "$bin/window.txt")" "v == 1200"
}
play_sharp x11 -u WAYLAND_DISPLAY DISPLAY="$DISPLAY"
swaymsg -s "$swaysock" output HEADLESS-1 scale 2 >/dev/null
expect "the output's scale" "$(swaymsg -s "$swaysock" -t get_outputs | jq -r '.[0].scale')" "v == 2"
play_sharp wl -u DISPLAY WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime"
for name in 2x-restored 2x-burst 2x-options; do
  a="$out/x11-$name.png" b="$out/wl-$name.png"
  [ -f "$a" ] && [ -f "$b" ] || { echo "FAIL: no $name screenshot on both"; fail=1; continue; }
  size=$(identify -format '%wx%h' "$a")
  # Units round up: the Wayland window may have a row or column of pixels more, left clear.
  wsize=$(identify -format '%wx%h' "$b")
  if [ "$wsize" != "$size" ]; then
    awk -v a="$size" -v b="$wsize" 'BEGIN { split(a, x, "x"); split(b, y, "x");
      exit !(y[1] - x[1] >= 0 && y[1] - x[1] <= 1 && y[2] - x[2] >= 0 && y[2] - x[2] <= 1) }' ||
      { echo "FAIL: $name is $size on X11, $wsize on Wayland at scale 2"; fail=1; continue; }
    convert "$b" -crop "$size+0+0" +repage "$b.cropped.png"
    b="$b.cropped.png"
  fi
  share=$(compare -metric AE -fuzz 8% "$a" "$b" null: 2>&1 || true)
  total=$(identify -format '%[fx:w*h]' "$a")
  case "$name" in 2x-restored | 2x-burst) limit=0.04 ;; *) limit=0.02 ;; esac
  expect "$name at scale 2 is as sharp as on X11 at 1200 x 900 (share of pixels that differ)" \
    "$(awk -v d="${share%% *}" -v t="$total" 'BEGIN { printf "%.4f", d / t }')" "v < $limit"
done
expect "the keyboard's burst changed the board at scale 2" \
  "$(compare -metric AE -fuzz 8% "$out/wl-2x-restored.png" "$out/wl-2x-burst.png" null: 2>&1 || true)" "v > 500"

[ "$fail" -eq 0 ] && echo "wayland: ok (screenshots in $out)"
exit "$fail"
