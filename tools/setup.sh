#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests need, when missing.
set -euo pipefail

packages=(
  cmake ninja-build pkg-config g++ git clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-mixer-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libminizip-dev zlib1g-dev libpng-dev libjpeg-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fontconfig
  libvorbis-dev libogg-dev
  libimgui-dev libassimp-dev libzip-dev
  zip unzip
  xvfb xdotool imagemagick x11-utils xfonts-base openbox libx11-dev
  assimp-testmodels openarena-data openarena-081-maps openarena-085-data alsa-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
