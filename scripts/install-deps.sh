#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Works as root or through sudo; does nothing when everything is present.
# The fonts: the windows are laid out for Tahoma and the graphs for Arial; fonts-wine
# brings a Tahoma (which the program loads from Wine's font folder) and fonts-liberation2
# a face with Arial's metrics (found as "Arial"). stress-ng loads the machine for
# `make test-load`, which checks the tests do not depend on how fast the machine is.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmodbus-dev
  fonts-wine fonts-liberation2
  stress-ng
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "Missing packages (${missing[*]}) and no root rights or sudo to install them." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
