#!/usr/bin/env bash
# Builds the Debian package build/mosaro_VERSION_amd64.deb from the release build in build/
# (the build run.sh and test.sh make; only what changed is rebuilt), with cpack -G DEB.
# Its dependencies are computed from the programs by dpkg-shlibdeps.
#   scripts/package.sh [BUILD_FOLDER]
# Install it with: sudo apt install ./build/mosaro_*_amd64.deb
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
source "$here/scripts/deps.sh"
mosaro_install_missing "${MOSARO_BUILD_PACKAGES[@]}" "${MOSARO_PACKAGE_PACKAGES[@]}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOSARO_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/mosaro_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/mosaro_*_amd64.deb
