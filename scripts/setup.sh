#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking DravoWheelConfig needs.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  qt6-charts-dev libqt6opengl6-dev
  libhidapi-dev libudev-dev
  libspdlog-dev nlohmann-json3-dev libarchive-dev cmark-gfm
  libgtest-dev libgmock-dev libbenchmark-dev socat
  clang libclang-rt-14-dev
  xvfb xauth x11-apps xdotool imagemagick fonts-dejavu-core
  desktop-file-utils appstream dpkg-dev librsvg2-bin lintian
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
