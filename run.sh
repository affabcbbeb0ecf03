#!/usr/bin/env bash
# Installs what is missing, builds Mosaro and starts it. Arguments go to the program.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
source scripts/deps.sh
mosaro_install_missing "${MOSARO_BUILD_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOSARO_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" >/dev/null

if [ -x build/bin/mosaro-cli ]; then
  if [ $# -eq 0 ]; then
    exec build/bin/mosaro-cli --help
  fi
  exec build/bin/mosaro-cli "$@"
fi
echo "Mosaro is built; its programs are not there yet." >&2
