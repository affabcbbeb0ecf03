#!/usr/bin/env bash
# Installs what is missing, builds Mosaro and starts it. Without arguments it opens the window;
# with arguments it runs the command-line tool mosaro-cli with them, taken relative to the
# folder run.sh is called from.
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
gui="$here/build/bin/mosaro"
if [ $# -eq 0 ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display to open the window on; convert from the terminal with ./run.sh [OPTIONS] INPUT... (mosaro-cli, see ./run.sh --help)" >&2
    exit 1
  fi
  if [ -x "$gui" ]; then
    exec "$gui"
  fi
  echo "run.sh: the window was not built (Qt 6 missing?); ./run.sh --help shows the command-line tool" >&2
  exit 1
fi
if [ -x "$cli" ]; then
  exec "$cli" "$@"
fi
echo "Mosaro is built; its programs are not there yet." >&2
