#!/usr/bin/env bash
# Installs what is missing, builds Mosaro and starts it. Arguments go to the program and are
# taken relative to the folder run.sh is called from.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/scripts/deps.sh"
mosaro_install_missing "${MOSARO_BUILD_PACKAGES[@]}"

log="$here/build/run-build.log"
mkdir -p "$here/build"
if ! { cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DMOSARO_BUILD_TESTS=OFF &&
       cmake --build "$here/build" -j "$(nproc)"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (log: $log)" >&2
  exit 1
fi

cli="$here/build/bin/mosaro-cli"
if [ -x "$cli" ]; then
  if [ $# -eq 0 ]; then
    exec "$cli" --help
  fi
  exec "$cli" "$@"
fi
echo "Mosaro is built; its programs are not there yet." >&2
