#!/usr/bin/env bash
# Real-window check of clipview under Xvfb: a two-frame clip written here plays in the window
# (screenshots over time show both frames), `--info` describes it, and Esc ends the program.
set -euo pipefail
clipview="$1"
out="${2:-$(mktemp -d)}"
mkdir -p "$out"

source "$(dirname "$0")/lib.sh"
xvfb_reexec "$@"

# Two 60 x 60 frames at 2 frames per second: red, then blue, on the key colour 0xFF00FF.
perl -e '
  my ($w, $h) = (60, 60);
  my $stride = int((24 * $w + 31) / 32) * 4;
  my @colours = ([0x20, 0x20, 0xE0], [0xE0, 0x20, 0x20]);  # blue, green, red bytes
  my $table = 2 * 12 + 2 * 32;
  my $block = 16 + $stride * $h;
  my $data = pack("l<l<l<l<l<f<l<l<", 137, 0, $table, 0, 0, 2.0, 2, 2);
  $data .= pack("L<l<L<", 32 + $table + $_ * $block, $block, 1) for (0, 1);
  $data .= pack("d<d<d<s<S<l<", 0, 0, 0, $_, 0, 0) for (0, 1);
  for my $c (@colours) {
    $data .= pack("l<l<L<CCCC", $w, $h, 0xFF00FF, 8, 8, 8, 0);
    my $row = pack("C*", map { @$c } 1 .. $w) . ("\0" x ($stride - 3 * $w));
    $data .= $row x $h;
  }
  binmode STDOUT; print $data;' > "$out/two.clp"

fail=0
info=$("$clipview" --info "$out/two.clp")
expected="$out/two.clp: fps 2 pictures 2 frames 2 size 60x60"
[ "$info" = "$expected" ] || { echo "FAIL: --info said '$info'"; fail=1; }

"$clipview" "$out/two.clp" &
pid=$!
win=$(wait_for_window "clipview") || true
[ -n "$win" ] || { echo "FAIL: no clipview window"; kill "$pid"; exit 1; }
sleep 0.3
# The clip stands at (20, 20) of the window: its middle is (50, 50). Sample it for 2 seconds.
seen=""
for i in $(seq 8); do
  import -window "$win" "$out/shot$i.png"
  seen+=" $(convert "$out/shot$i.png" -crop "1x1+50+50" -depth 8 txt:- | tail -n 1 |
            sed -E 's/.*#([0-9A-Fa-f]{6}).*/\1/' | tr a-f A-F)"
  sleep 0.25
done
echo "middle of the clip over time:$seen"
case "$seen" in *E02020*) ;; *) echo "FAIL: the red frame never showed"; fail=1 ;; esac
case "$seen" in *2020E0*) ;; *) echo "FAIL: the blue frame never showed"; fail=1 ;; esac
for c in $seen; do
  [ "$c" = E02020 ] || [ "$c" = 2020E0 ] || { echo "FAIL: unexpected colour $c"; fail=1; }
done

close_with_escape "$pid" "$win" || fail=1
[ "$fail" -eq 0 ] && echo "clipview window: ok"
exit "$fail"
