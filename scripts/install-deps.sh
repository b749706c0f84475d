#!/usr/bin/env bash
# Installs the Debian 12 packages Purslet needs to build, run and test.
# Safe to run again: it installs only what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-webengine-dev qt6-webengine-dev-tools
  qt6-webchannel-dev qt6-pdf-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  libpoppler-cpp-dev libsodium-dev libarchive-dev
  python3 openssl locales clang-format
  xvfb xauth dbus dbus-daemon fonts-dejavu-core fonts-noto-color-emoji
  xdotool imagemagick x11-apps at-spi2-core python3-gi
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
