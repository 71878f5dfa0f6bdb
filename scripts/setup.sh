#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the game need.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libx11-dev libxext-dev libfreetype-dev libfontconfig-dev libpng-dev libdbus-1-dev
  fonts-liberation fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool imagemagick x11-utils
  sway grim wtype jq xsettingsd
  dbus-daemon xdg-desktop-portal xdg-desktop-portal-gtk dconf-service dconf-gsettings-backend
  gsettings-desktop-schemas libglib2.0-bin
  dpkg-dev desktop-file-utils appstream lintian
  libcpp-httplib-dev libsqlite3-dev libpqxx-dev libboost-dev libssl-dev
  postgresql sqlite3 curl chromium apache2-utils nginx
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
