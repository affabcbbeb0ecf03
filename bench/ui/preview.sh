#!/usr/bin/env bash
# Times the page preview under a virtual X server: opens the window on a folder of photo-like
# JPEGs of 4000 x 3000, selects them in turn and reports, per image and as median and worst,
# the time from the selection to the preview painted with that image (target: 100 ms).
#   bench/ui/preview.sh [PHOTOS]      (default 40 photos)
# Environment: MOSARO_BENCH_DIR keeps the photos between runs (default /tmp/mosaro-bench).
# Builds the optimised window and the helper into build/ when they are missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
photos_wanted="${1:-40}"
bench="$here/build/bin/mosaro-preview-bench"
tool="$here/build/bin/mosaro-bench-tool"
if [ -z "${MOSARO_IN_XVFB:-}" ]; then
  cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMOSARO_BUILD_TESTS=OFF >/dev/null
  cmake --build "$here/build" --target mosaro-preview-bench mosaro-bench-tool >/dev/null
  # The photos are made once and kept; each differs (its own seed), as a camera's do.
  photos="${MOSARO_BENCH_DIR:-/tmp/mosaro-bench}/preview-$photos_wanted-4000x3000"
  if [ ! -f "$photos/.complete" ]; then
    rm -rf "$photos"
    mkdir -p "$photos"
    echo "Generating $photos_wanted photos of 4000 x 3000 in $photos" >&2
    for ((i = 0; i < photos_wanted; i++)); do
      "$tool" gen-jpeg "$(printf '%s/photo%03d.jpg' "$photos" "$i")" 4000 3000 90 "$i"
    done
    touch "$photos/.complete"
  fi
  export MOSARO_PREVIEW_PHOTOS="$photos"
fi
source "$here/scripts/window-session.sh"
mosaro_window_session "$0" "$photos_wanted" "$bench"

cat >>"$settings" <<INI
[Window]
Left=0
Top=0
Width=1000
Height=700
Maximized=0
INI
echo "Selecting $photos_wanted photos of 4000 x 3000 in turn (cores: $(nproc))"
"$bench" "$MOSARO_PREVIEW_PHOTOS" "$photos_wanted" | tee "$scratch/times.txt"
median=$(awk '/median/ {print $(NF-4)}' "$scratch/times.txt")
awk -v median="$median" 'BEGIN { exit !(median <= 100) }' &&
  echo "median within the 100 ms target" || echo "median ABOVE the 100 ms target"
