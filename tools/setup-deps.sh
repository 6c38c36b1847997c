#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # clang with its libFuzzer runtime (only recommended by clang, so named here)
  clang libclang-rt-14-dev
  # lld links the hundred-odd test, benchmark and fuzz programs two to three
  # times faster than GNU ld (the build falls back to gold, then the default)
  lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev libexpat1-dev
  # the game's own dependencies
  zlib1g-dev libpng-dev libjpeg-dev libvorbisidec-dev liblua5.1-0-dev
  # platform layer
  libsdl2-dev libfreetype-dev libfontconfig-dev libopenjp2-7-dev
  # music decoders: MP3 streams and tracker modules
  libmpg123-dev libopenmpt-dev
  # OpenGL through EGL (Mesa's software renderer when there is no GPU)
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  # system fonts (a free face for the font tests and the font tool)
  fontconfig fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
