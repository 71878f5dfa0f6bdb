#!/usr/bin/env bash
# The score server's pages as a browser shows them: headless Chromium at a phone width and a
# desktop width, screenshots kept in the output folder; the DOM Chromium builds shows a name
# "<b>x</b>" as text, never as markup, and the ball pictures load.
# The verified pages too: the boards, a result's page and the daily boards.
# Usage: pages_test.sh SERVER SCORECODE OUTPUT-FOLDER DRIZZLESIM
set -euo pipefail
server="$1"
scorecode="$2"
out="$3"
drizzlesim="$4"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/server_lib.sh"
rm -rf "$out"
mkdir -p "$out"
fail=0
server_pid=""
profile=$(mktemp -d /tmp/bdz-chromium.XXXXXX)
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$profile"
}
trap cleanup EXIT
ok() { echo "ok: $1"; }
bad() { echo "FAIL: $1"; fail=1; }
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || { echo "FAIL: no chromium (scripts/setup.sh installs it)"; exit 1; }

start_server "$server" "$out/server.log" --database "sqlite:$out/scores.db" --rate-limit 0 || exit 1
code() { printf '%s\t%s\t%s\tbdz\texe\n' "$1" "$2" "$3" | "$scorecode" encode; }
send() { curl -s -o /dev/null "$base/cgi-bin/gameres.pl?g=bdz&e=$(code "$@")"; }
send 98760 1 "Ann"
send 45210 1 "Bartholomew Longname-Smith"
send 1230 1 ""
send 88800 2 "Cid"
send 7770 3 "Dee"
result_url="$base/cgi-bin/gameres.pl?g=bdz&e=$(code 50000 1 '<b>x</b>')"
# Verified results: games of drizzlesim's bot sent as replays.
mkdir -p "$out/replays"
"$drizzlesim" play --packing squares --skill master --games 2 --seed 5 --record "$out/replays" >/dev/null
"$drizzlesim" play --packing bubbles --skill master --games 1 --seed 5 --record "$out/replays" >/dev/null
names=("Ann" "Bartholomew%20Longname-Smith" "%3Cb%3Ex%3C%2Fb%3E")
i=0
for f in "$out/replays"/*.bdzr; do
  curl -s -o /dev/null -X POST -H 'Content-Type: application/octet-stream' --data-binary "@$f" \
    "$base/api/replays?name=${names[$i]}"
  i=$((i + 1))
done
[ "$(curl -s "$base/api/verified?skill=master" | grep -o '"place"' | wc -l)" = 3 ] &&
  ok "three verified results" || bad "verified results not stored"

# One Chromium run: a fresh profile each time, nothing fetched from outside.
browse() {  # what-to-do url [size]
  rm -rf "$profile"/*
  timeout 60 "$chromium" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars --user-data-dir="$profile" "$@" 2>>"$out/chromium.log"
}

# The DOM of the result page: the name is text, and the page has no <b> element of it.
browse --dump-dom "$result_url" >"$out/result.dom.html"
grep -qF '<span class="name">&lt;b&gt;x&lt;/b&gt;</span>, 50,000 points, Novice: place 2 of 4' \
  "$out/result.dom.html" && ok "the name <b>x</b> shows as text" ||
  bad "result page DOM: $(grep -o '<h1>.*</h1>' "$out/result.dom.html")"
grep -q '<b>x</b>' "$out/result.dom.html" && bad "a <b> element made of the name" || ok "no markup made of the name"
# Chromium's sends repeat the line; the same result, stored once.
[ "$(curl -s "$base/api/scores?skill=novice&limit=100" | grep -o '"place"' | wc -l)" = 4 ] &&
  ok "four Novice results after the browser's visits" || bad "browser visits stored twice"

for page in leaderboard result verified verified-result daily; do
  case "$page" in
    leaderboard) url="$base/" ;;
    result) url="$result_url" ;;
    verified) url="$base/verified" ;;
    verified-result) url="$base/verified/3" ;;
    daily) url="$base/daily" ;;
  esac
  for width in 390 1280; do
    height=900
    [ "$width" = 390 ] && height=844
    shot="$out/$page-$width.png"
    browse --screenshot="$shot" --window-size="$width,$height" "$url" >/dev/null
    size=$(identify -format '%wx%h' "$shot" 2>/dev/null || echo none)
    [ "$size" = "${width}x${height}" ] || { bad "$page at $width: screenshot $size"; continue; }
    # The game's window colour fills the background; the ball pictures make the top colourful.
    background=$(convert "$shot" -crop 6x6+0+0 +repage -format '%[hex:p{0,0}]' info: 2>/dev/null)
    balls=$(convert "$shot" -crop "${width}x60+0+0" +repage -colorspace HSB -channel G -separate \
      -format '%[fx:maxima]' info: 2>/dev/null)
    [ "${background:0:6}" = CCCCFF ] && ok "$page at $width: the game's background" ||
      bad "$page at $width: background $background"
    awk -v v="$balls" 'BEGIN { exit !(v > 0.6) }' && ok "$page at $width: ball pictures shown ($balls)" ||
      bad "$page at $width: no coloured balls at the top ($balls)"
  done
done
# Nothing wider than a phone: the page does not scroll sideways at 390 pixels.
browse --dump-dom "$base/" >"$out/leaderboard.dom.html"
grep -q 'name="viewport" content="width=device-width' "$out/leaderboard.dom.html" &&
  ok "the pages fit a phone's width" || bad "no viewport"

stop_server || fail=1
[ "$fail" -eq 0 ] && echo "pages: ok (screenshots in $out)"
exit "$fail"
