#!/usr/bin/env bash
# Installs the Debian packages the build needs. Safe to run again: only
# missing packages are installed.
#
#   tools/setup-deps.sh        everything: the game, the tests, the benchmarks
#                              and the fuzzers (tools/test.sh)
#   tools/setup-deps.sh game   only what building and playing the game takes
#                              (tools/play.sh)
set -euo pipefail

GAME_PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # the game's own dependencies
  zlib1g-dev libpng-dev libjpeg-dev libvorbisidec-dev liblua5.1-0-dev
  # platform layer
  libsdl2-dev libfreetype-dev libfontconfig-dev libopenjp2-7-dev
  # music decoders: MP3 streams and tracker modules
  libmpg123-dev libopenmpt-dev
  # OpenGL through EGL (Mesa's software renderer when there is no GPU)
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  # system fonts (the face the game's system font names, also used by the
  # font tests and the font tool)
  fontconfig fonts-dejavu-core
)

TEST_PACKAGES=(
  # clang with its libFuzzer runtime (only recommended by clang, so named here)
  clang libclang-rt-14-dev
  # lld links the hundred-odd test, benchmark and fuzz programs two to three
  # times faster than GNU ld (the build falls back to gold, then the default)
  lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev libexpat1-dev
  # an X server for the program's boxes in a window, with the fonts SDL's box draws with,
  # and the X library the test looks at its windows with
  xvfb xfonts-base libx11-dev
  # the board map tool's test
  python3
)

case "${1:-all}" in
  game) PACKAGES=("${GAME_PACKAGES[@]}") ;;
  all) PACKAGES=("${GAME_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 [game|all]" >&2; exit 2 ;;
esac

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
