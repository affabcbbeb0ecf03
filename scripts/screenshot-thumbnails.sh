#!/usr/bin/env bash
# Starts the window under a virtual X server (Xvfb) with the list shown as thumbnails and saves
# screenshots: while the thumbnails are being made, and once they are all there. The list holds
# photo-like pictures of several sizes and shapes (one turned by its Exif orientation, a PNG, a
# long name), a JPEG cut short and a text file under a picture's name.
#   scripts/screenshot-thumbnails.sh [OUTPUT_FOLDER] [MOSARO_BINARY]
# MOSARO_SCREEN=WIDTHxHEIGHT (default 1280x800) chooses the screen, which the window fills; the
# files are named thumbs-WIDTHxHEIGHT-loading.png and thumbs-WIDTHxHEIGHT.png.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$here/build/screenshots}" && cd "${1:-$here/build/screenshots}" && pwd)"
export MOSARO_SCREEN="${MOSARO_SCREEN:-1280x800}"
source "$here/scripts/window-session.sh"
mosaro_window_session "$0" "$out" "${2:-$here/build/bin/mosaro}"

pictures="$HOME/Pictures/Garden"
mkdir -p "$pictures"
tool="$(dirname "$bin")/mosaro-bench-tool"
photo() { # name width height seed
  if [ -x "$tool" ]; then
    "$tool" gen-jpeg "$pictures/$1" "$2" "$3" 90 "$4"
  else
    convert -size "$2x$3" plasma:fractal -quality 90 "$pictures/$1"
  fi
}
photo "apple tree.jpg" 4000 3000 1
photo "bench by the pond.jpg" 3000 2000 2
photo "greenhouse.jpg" 2400 2400 3
photo "hedge.jpg" 4000 3000 4
photo "tulips, front border, early morning light.jpg" 4000 3000 5
photo "path.jpg" 1600 1200 6
# A photo taken with the camera held upright: stored lying, turned by its Exif orientation.
photo "upright.jpg" 4000 3000 7
/usr/bin/python3 - "$pictures/upright.jpg" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1])
exif = Image.Exif()
exif[0x0112] = 6
image.save(sys.argv[1], quality=90, exif=exif.tobytes())
PY
convert -size 600x800 gradient:white-steelblue "$pictures/plan.png"
# Damaged: a photo cut short, and a text file under a picture's name.
photo "cut short.jpg" 2000 1500 8
truncate -s 40000 "$pictures/cut short.jpg"
echo "shopping list" >"$pictures/notes.jpg"

# The list shown as thumbnails; each start begins from these settings alone.
start() {
  : >"$settings"
  MOSARO_WINDOW_SETTINGS="Thumbnails=1" MOSARO_WINDOW_SETTLE=0 mosaro_start_window "$@"
}
shot() {
  import -window root "$out/thumbs-$MOSARO_SCREEN$1.png"
  echo "$out/thumbs-$MOSARO_SCREEN$1.png"
}

# While they are made: a folder of many large photos, shot as soon as the window shows.
trip="$HOME/Pictures/Trip"
mkdir -p "$trip"
photo "../Trip/day 01.jpg" 4000 3000 9
for day in $(seq -w 2 60); do
  cp "$trip/day 01.jpg" "$trip/day $day.jpg"
done
start "$trip"
sleep 0.2
shot -loading
kill "$pid"
wait "$pid" 2>/dev/null || true

# Once they are all there, the fourth picture selected from the keyboard.
start "$pictures"
sleep 4
xdotool mousemove 83 220 click 1
xdotool key Right Right Right
sleep 0.5
shot ""
