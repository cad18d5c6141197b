#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kelvora need.
# Only missing packages are installed; as root directly, otherwise through sudo.
# Orca is here because the speech tests listen through the real screen reader.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ccache dpkg-dev desktop-file-utils
  libwxgtk3.2-dev libgtk-3-dev libsdl2-dev libcanberra-dev nlohmann-json3-dev
  ffmpeg fonts-liberation fontconfig
  libgtest-dev xvfb xauth dbus dbus-x11 at-spi2-core python3-pyatspi xdotool
  chromium orca espeak-ng
)
# npm may come with the machine's Node.js; Debian's own package otherwise.
command -v npm >/dev/null || PACKAGES+=(npm)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The accessibility check of the web help runs axe-core in the browser.
if [ ! -f "$(npm root -g)/axe-core/axe.min.js" ]; then
  $SUDO npm install -g --no-fund --no-audit axe-core
fi
