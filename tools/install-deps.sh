#!/bin/sh
# Installs the Debian packages that are missing: with no argument, what building and running the
# programs need; with --tests, also what the tests, the fuzz run and the benchmarks need.
set -e
packages="build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libjpeg62-turbo-dev libogg-dev libvorbis-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho"
if [ "$1" = "--tests" ]; then
  packages="$packages libgtest-dev libgmock-dev googletest libbenchmark-dev
    libx11-dev xvfb xauth xdotool imagemagick clang libclang-rt-14-dev libbz2-dev libpixman-1-dev liblua5.4-dev
    libsdl2-mixer-dev"
fi
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing
fi
