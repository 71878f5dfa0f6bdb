#!/usr/bin/env bash
# Real-window check of a start that cannot read its pictures: a clip that is a FIFO (which a
# plain open would wait on for ever) and a clip that is not a clip each end the start within
# 5 s with exit code 1 and one line on stderr that names the file; the settings file is not
# written. The intro's own picture, a dialog clip of the prototype tables and a ball of the
# game's board (read once for the balls and their fragments) are each tried.
set -euo pipefail
program="$1"
out="${2:-$(mktemp -d)}"
mkdir -p "$out"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

src="$(cd "$(dirname "$program")" && pwd)"
fail=0

# A program folder of its own with a copy of the pictures, one of them replaced by `kind`.
prepare() {
  local kind="$1" clip="$2"
  bin="$out/bin-$kind-$(basename "$clip" .clp)"
  rm -rf "$bin"
  mkdir -p "$bin"
  cp "$program" "$bin/"
  cp -r "$src/clp" "$bin/clp"
  [ -e "$src/wav" ] && ln -s "$src/wav" "$bin/wav"
  [ -e "$src/icon.bmp" ] && ln -s "$src/icon.bmp" "$bin/icon.bmp"
  rm -f "$bin/$clip"
  case "$kind" in
    fifo) mkfifo "$bin/$clip" ;;
    broken) printf 'this is not a clip file\n' >"$bin/$clip" ;;
  esac
}

for kind in fifo broken; do
  for clip in clp/AllWnd/3.clp clp/Intro_dz.clp clp/Balls/ball0.clp; do
    name="$kind $clip"
    prepare "$kind" "$clip"
    err="$out/$kind-$(basename "$clip" .clp).err"
    start=$(date +%s%N)
    "$bin/$(basename "$program")" 2>"$err" &
    pid=$!
    # A message box may be shown as well; the program must not wait on the file meanwhile.
    # The box is closed as a player would, once the line is on stderr.
    ended=""
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || { ended=yes; break; }
      if [ -s "$err" ]; then
        box=$(xdotool search --name '^ERROR$' 2>/dev/null | head -n 1 || true)
        [ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null || true
      fi
      sleep 0.05
    done
    elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
    if [ -z "$ended" ]; then
      echo "FAIL: $name: still running after $elapsed ms; stderr:"; cat "$err"
      import -window root "$out/$kind-$(basename "$clip" .clp).png" || true
      kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fail=1; continue
    fi
    status=0
    wait "$pid" || status=$?
    lines=$(wc -l <"$err")
    echo "$name: exit $status after $elapsed ms; stderr: $(cat "$err")"
    [ "$status" -eq 1 ] || { echo "FAIL: $name: exit status $status, not 1"; fail=1; }
    [ "$elapsed" -le 5000 ] || { echo "FAIL: $name: took $elapsed ms"; fail=1; }
    [ "$lines" -eq 1 ] || { echo "FAIL: $name: $lines lines on stderr, not one"; fail=1; }
    grep -qF "$bin/$clip: " "$err" || { echo "FAIL: $name: stderr does not name $bin/$clip"; fail=1; }
    # With the reason, in words.
    if [ "$kind" = fifo ]; then
      grep -qF "$bin/$clip: is not a regular file" "$err" || { echo "FAIL: $name: no reason"; fail=1; }
    else
      grep -qE "$bin/$clip: .{6,}" "$err" || { echo "FAIL: $name: no reason"; fail=1; }
    fi
    [ ! -e "$bin/state0.dat" ] || { echo "FAIL: $name: the settings were written"; fail=1; }
  done
done
exit "$fail"
