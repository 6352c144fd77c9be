#!/bin/sh
# Installs the Debian packages the build, the programs and the tests need, when any is missing.
set -e
packages="build-essential cmake ninja-build pkg-config git
  libsdl2-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpng-dev zlib1g-dev libjpeg62-turbo-dev libogg-dev libvorbis-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
  libx11-dev xvfb xauth imagemagick clang libclang-rt-14-dev libbz2-dev libpixman-1-dev"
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
