#!/usr/bin/env bash
# Screenshots of the page preview beside the list, on screens of 1280x800 and 800x600: a
# portrait photo stored sideways (turned upright by its Exif orientation), a landscape photo at
# 300 dpi, a small picture enlarged far below 150 dpi (the warning), and the same photos with
# "Fit page to image". Files: preview-<screen>-<what>.png.
#   scripts/preview-screenshots.sh [OUTPUT_FOLDER] [MOSARO_BINARY]
# Installs what it needs (scripts/deps.sh) and builds the window when it is not built; uses a
# scratch settings folder, so the user's own settings are neither read nor changed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$here/build/screenshots}" && cd "${1:-$here/build/screenshots}" && pwd)"
if [ -z "${MOSARO_SCREEN:-}" ]; then
  for screen in 1280x800 800x600; do
    MOSARO_SCREEN=$screen "$0" "$out" "${2:-$here/build/bin/mosaro}"
  done
  exit 0
fi
source "$here/scripts/window-session.sh"
mosaro_window_session "$0" "$out" "${2:-$here/build/bin/mosaro}"

# A landscape scene with the sky at the top, so that a picture shown the wrong way round shows.
pictures="$HOME/Pictures"
mkdir -p "$pictures"
scene() { # width height file
  convert -size "$1x$2" gradient:'#6fa8dc'-'#eaf3fb' \
    \( -size "$1x$(($2 * 2 / 5))" plasma:'#3a7d2c'-'#1f4d1a' -blur 0x1 \) -gravity south \
    -composite \( -size "$(($1 / 8))x$(($1 / 8))" xc:none -fill '#ffd966' \
    -draw "circle $(($1 / 16)),$(($1 / 16)) $(($1 / 16)),2" \) -gravity northeast \
    -geometry +"$(($1 / 10))"+"$(($2 / 10))" -composite -quality 90 "$3"
}
# An Exif segment with the orientation given, put right after the JPEG's start marker
# (ImageMagick writes none into a file that had none).
with_orientation() { # orientation in out
  python3 - "$@" <<'PY'
import struct, sys
orientation, source, target = int(sys.argv[1]), sys.argv[2], sys.argv[3]
tiff = b"II*\0" + struct.pack("<IH", 8, 1) + struct.pack("<HHIHH", 0x0112, 3, 1, orientation, 0)
tiff += struct.pack("<I", 0)
segment = b"Exif\0\0" + tiff
data = open(source, "rb").read()
open(target, "wb").write(data[:2] + b"\xff\xe1" + struct.pack(">H", len(segment) + 2) + segment
                         + data[2:])
PY
}
# Stored sideways as a camera held upright stores it: turned back by orientation 6.
scene 1200 1600 "$scratch/portrait.jpg"
convert "$scratch/portrait.jpg" -rotate -90 -density 300 -units PixelsPerInch "$scratch/sideways.jpg"
with_orientation 6 "$scratch/sideways.jpg" "$pictures/1 portrait photo.jpg"
scene 1600 1200 "$scratch/landscape.jpg"
convert "$scratch/landscape.jpg" -density 300 -units PixelsPerInch "$pictures/2 landscape photo.jpg"
# ImageMagick's own photograph of a rose: 70 x 46 pixels.
convert rose: "$pictures/3 small picture.jpg"

cat >"$settings" <<INI
[Page]
Paper=A4
[Offset]
Left=36
Right=36
Top=36
Bottom=36
INI
mosaro_start_window "$pictures"
width="${MOSARO_SCREEN%x*}"
shot() {
  sleep 0.8
  import -window root "$out/preview-$MOSARO_SCREEN-$1.png"
  echo "$out/preview-$MOSARO_SCREEN-$1.png"
}
# The list's first row, then the next ones by key.
first_row_y=176
xdotool mousemove 60 "$first_row_y" click 1
shot portrait
xdotool key Down
shot landscape
xdotool key Down
shot small-warning
xdotool key ctrl+q 2>/dev/null || true
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

# Each page the size of its picture: the settings changed, a new window.
sed -i 's/^Paper=A4$/Paper=image/' "$settings"
mosaro_start_window "$pictures"
xdotool mousemove 60 "$first_row_y" click 1
shot fit-page-portrait
xdotool key Down
shot fit-page-landscape
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
