#!/usr/bin/env bash
# Builds the Debian packages in a build folder and checks them as a packager and a player would:
# the game's control fields and files, the desktop entry and metainfo validators, lintian (no
# errors), and the game started from the unpacked package under Xvfb; then the score server's
# package, made by the same CPack run: its files, its service, and the server started from it.
# Usage: scripts/package_check.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="$build/package-check"
app_id=$(sed -n 's/^set(BDZ_APP_ID \(.*\))$/\1/p' CMakeLists.txt)
[ -n "$app_id" ] || { echo "FAIL: no BDZ_APP_ID in CMakeLists.txt"; exit 1; }
fail=0
ok() { echo "ok: $1"; }
bad() { echo "FAIL: $1"; fail=1; }

# What the package holds, and the record file tool that reads what the game writes.
cmake --build "$build" --target bubble-drizzler assets desktop_icons package_docs recordfile \
  bubble-drizzler-scores >/dev/null
rm -f "$build"/bubble-drizzler_*.deb "$build"/bubble-drizzler-scores_*.deb
(cd "$build" && cpack -G DEB) >"$build/cpack.log" 2>&1 || { cat "$build/cpack.log"; exit 1; }
debs=("$build"/bubble-drizzler_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single package: ${debs[*]}"; exit 1; }
deb="${debs[0]}"
echo "package: $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = bubble-drizzler ] && ok "package name" || bad "package name $(field Package)"
[[ "$(field Version)" == 2.0-* ]] && ok "version $(field Version)" || bad "version $(field Version)"
[ "$(field Section)" = games ] && ok "section games" || bad "section $(field Section)"
[[ "$(field Depends)" == *libsdl2* ]] && ok "dependencies from the shared libraries" ||
  bad "Depends without the SDL library: $(field Depends)"
[ -n "$(field Maintainer)" ] && ok "maintainer" || bad "no maintainer"
[ "$(field Description | wc -l)" -gt 2 ] && ok "long description" || bad "no long description"

# A run that was stopped may have left the unpacked program folder read-only.
chmod -R u+w "$out" 2>/dev/null || true
rm -rf "$out"
mkdir -p "$out"
root="$out/root"
dpkg-deb -x "$deb" "$root"

# dpkg's own estimate of the installed size: every regular file in whole KiB, 1 KiB for
# everything else.
estimate=$(cd "$root" && find . -mindepth 1 -printf '%y %s\n' |
  awk '$1 == "f" { k += int(($2 + 1023) / 1024) } $1 != "f" { k += 1 } END { print k }')
[ "$(field Installed-Size)" = "$estimate" ] && ok "installed size $estimate KiB" ||
  bad "Installed-Size $(field Installed-Size), but the files take $estimate KiB"

expected=(
  usr/lib/bubble-drizzler/bubble-drizzler usr/lib/bubble-drizzler/icon.bmp
  usr/lib/bubble-drizzler/installed
  usr/lib/bubble-drizzler/clp/Intro_dz.clp usr/lib/bubble-drizzler/clp/Balls/ball6.clp
  usr/lib/bubble-drizzler/wav/0.wav usr/lib/bubble-drizzler/wav/9.wav
  "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml"
  "usr/share/mime/packages/$app_id.xml"
  usr/share/man/man6/bubble-drizzler.6.gz
  usr/share/doc/bubble-drizzler/copyright usr/share/doc/bubble-drizzler/changelog.Debian.gz
)
for f in "${expected[@]}"; do [ -f "$root/$f" ] || bad "missing $f"; done
[ "$(readlink "$root/usr/games/bubble-drizzler")" = ../lib/bubble-drizzler/bubble-drizzler ] &&
  ok "the command links to the program" ||
  bad "usr/games/bubble-drizzler: $(readlink "$root/usr/games/bubble-drizzler" || echo missing)"
# Only the game: no developer tools, no record files a build's own runs leave behind.
extra=$(cd "$root" && find . -path ./usr/lib/bubble-drizzler -prune -o -type f -print |
  grep -vE '^\./usr/share/(applications|metainfo|icons|man|doc|mime/packages)/' || true)
extra+=$(cd "$root/usr/lib/bubble-drizzler" && find . -type f |
  grep -vE '^\./(bubble-drizzler|icon\.bmp|installed|clp/.*\.clp|wav/[0-9]\.wav)$' || true)
[ -z "$extra" ] && ok "only the game's own files" || bad "unexpected files: $extra"
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  got=$(identify -format '%wx%h %[channels]' "$icon" 2>/dev/null || echo missing)
  [[ "$got" == "${size}x${size} srgba" ]] || bad "icon ${size}x${size}: $got"
done

desktop="$root/usr/share/applications/$app_id.desktop"
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
desktop-file-validate "$desktop" && ok "desktop-file-validate" || bad "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" >"$out/appstream.log" 2>&1 && ok "appstreamcli validate" ||
  { cat "$out/appstream.log"; bad "appstreamcli validate"; }
grep -qx "Exec=/usr/games/bubble-drizzler %f" "$desktop" &&
  grep -qx "MimeType=application/x-bubble-drizzler-replay;" "$desktop" && grep -qx "Icon=$app_id" "$desktop" &&
  grep -qx "Categories=Game;LogicGame;" "$desktop" && ok "desktop entry runs the command with its icon" ||
  bad "desktop entry: $(grep -E '^(Exec|Icon|Categories)=' "$desktop" | tr '\n' ' ')"
mime="$root/usr/share/mime/packages/$app_id.xml"
grep -q '<mime-type type="application/x-bubble-drizzler-replay">' "$mime" &&
  grep -q '<glob pattern="\*.bdzr"/>' "$mime" && ok "the replay files' type is known by name and magic" ||
  bad "replay MIME type: $(cat "$mime" 2>/dev/null || echo missing)"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" &&
  ok "metainfo launches the desktop entry" || bad "metainfo names another launchable"

# A player's own install: the desktop entry names the command under that prefix, since its
# games folder is seldom on the PATH; the Debian package's own documents stay out.
prefix="$out/prefix"
cmake --install "$build" --prefix "$prefix" >"$out/install.log"
entry="$prefix/share/applications/$app_id.desktop"
grep -qx "Exec=$prefix/games/bubble-drizzler %f" "$entry" &&
  [ "$(readlink -f "$prefix/games/bubble-drizzler")" = "$(readlink -f "$prefix"/lib*/bubble-drizzler/bubble-drizzler)" ] &&
  ok "cmake --install --prefix: the desktop entry starts the installed game" ||
  bad "cmake --install --prefix: $(grep '^Exec=' "$entry" || echo "no $entry")"
ls "$prefix"/lib*/bubble-drizzler/installed >/dev/null 2>&1 &&
  ok "cmake --install --prefix: marked installed, so the game keeps its files in the XDG data folder" ||
  bad "cmake --install --prefix: no installed mark beside the program"
[ ! -e "$prefix/share/doc/bubble-drizzler" ] && ok "cmake --install leaves the package's documents out" ||
  bad "cmake --install installed $(ls "$prefix/share/doc/bubble-drizzler")"

# lintian fails on errors; its warnings are listed for the packager.
lintian --pedantic --fail-on error "$deb" >"$out/lintian.log" 2>/dev/null && ok "lintian: no errors" ||
  bad "lintian reports errors"
sed 's/^/  lintian: /' "$out/lintian.log"

# The game from the unpacked package, as a player starts it.
tests/e2e/installed_game_test.sh "$root" "$app_id" "$out/game" "$build/bin/recordfile" || fail=1

# The game does not need the score server, nor the server the game.
[[ "$(field Depends)" != *bubble-drizzler* ]] && ok "the game depends on no score server" ||
  bad "the game depends on $(field Depends)"

# The score server's package, from the same run.
debs=("$build"/bubble-drizzler-scores_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no score server package: ${debs[*]}"; exit 1; }
deb="${debs[0]}"
echo "package: $deb"
[ "$(field Package)" = bubble-drizzler-scores ] && ok "score server: package name" ||
  bad "score server: package name $(field Package)"
[[ "$(field Version)" == 2.0-* ]] && ok "score server: version $(field Version)" || bad "score server: version"
[[ "$(field Depends)" == *libsqlite3* && "$(field Depends)" == *libpqxx* &&
   "$(field Depends)" != *bubble-drizzler* ]] &&
  ok "score server: its own libraries, not the game" || bad "score server: Depends $(field Depends)"
[[ "$(field Description)" == "Score server of the Bubble Drizzler game"* ]] &&
  [ "$(field Description | wc -l)" -gt 2 ] && ok "score server: description" ||
  bad "score server: description $(field Description | head -1)"
sroot="$out/scores-root"
dpkg-deb -x "$deb" "$sroot"
sfiles=$(cd "$sroot" && find . -type f | sort | tr '\n' ' ')
[ "$sfiles" = "./usr/bin/bubble-drizzler-scores ./usr/lib/systemd/system/bubble-drizzler-scores.service ./usr/share/doc/bubble-drizzler-scores/changelog.Debian.gz ./usr/share/doc/bubble-drizzler-scores/copyright ./usr/share/doc/bubble-drizzler-scores/examples/nginx-site.conf ./usr/share/man/man8/bubble-drizzler-scores.8.gz " ] &&
  ok "score server: program, service, manual page, documents, the nginx example" || bad "score server files: $sfiles"
unit="$sroot/usr/lib/systemd/system/bubble-drizzler-scores.service"
grep -qx "ExecStart=/usr/bin/bubble-drizzler-scores --listen 127.0.0.1:8080" "$unit" &&
  grep -qx "DynamicUser=yes" "$unit" && grep -qx "StateDirectory=bubble-drizzler-scores" "$unit" &&
  ok "score server: the service runs it as a user of its own, results in its state folder" ||
  bad "score server: service $(grep -E '^(ExecStart|DynamicUser|StateDirectory)=' "$unit" | tr '\n' ' ')"
man -l "$sroot/usr/share/man/man8/bubble-drizzler-scores.8.gz" 2>"$out/scores-man.log" | grep -q "rate-limit" &&
  [ ! -s "$out/scores-man.log" ] && ok "score server: the manual page reads" ||
  bad "score server: manual page: $(head -3 "$out/scores-man.log")"
lintian --pedantic --fail-on error "$deb" >"$out/scores-lintian.log" 2>/dev/null &&
  ok "score server: lintian: no errors" || bad "score server: lintian reports errors"
sed 's/^/  lintian: /' "$out/scores-lintian.log"
# The packaged program as the service starts it: its state folder given, no --database.
mkdir -p "$out/scores-state"
STATE_DIRECTORY="$out/scores-state" "$sroot/usr/bin/bubble-drizzler-scores" --listen 127.0.0.1:0 \
  >"$out/scores-server.log" 2>&1 &
spid=$!
address=""
for _ in $(seq 100); do
  address=$(sed -n 's#^bubble-drizzler-scores: listening on \(http://[^/]*\)/.*#\1#p' "$out/scores-server.log")
  [ -n "$address" ] && break
  sleep 0.1
done
[ -n "$address" ] && [ "$(curl -s "$address/healthz")" = ok ] && [ -f "$out/scores-state/scores.db" ] &&
  ok "score server: the packaged program serves, results in the state folder" ||
  bad "score server: packaged program: $(cat "$out/scores-server.log")"
kill "$spid" 2>/dev/null || true
wait "$spid" 2>/dev/null || true

[ "$fail" -eq 0 ] && echo "package check: ok"
exit "$fail"
