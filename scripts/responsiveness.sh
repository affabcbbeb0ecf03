#!/usr/bin/env bash
# Converts a folder of 40 photos from the window under a virtual X server and checks that the
# window answers while the job runs: during the conversion it switches the ribbon page with
# Ctrl+Alt+O and takes a screenshot that shows the page switched and the progress bar part-way.
#   scripts/responsiveness.sh [OUTPUT_FOLDER] [MOSARO_BINARY]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$here/build/responsiveness}" && cd "${1:-$here/build/responsiveness}" && pwd)"
source "$here/scripts/window-session.sh"
mosaro_window_session "$0" "$out" "${2:-$here/build/bin/mosaro}"

mkdir -p "$scratch/photos" "$scratch/pdf"
# Re-encoding at quality 50 makes every photo real work for the job.
cat >"$settings" <<INI
[Output]
Folder=$scratch/pdf
Quality=50
OpenResult=0
INI
convert -size 3000x2000 plasma:fractal -quality 92 "$scratch/photos/photo00.jpg"
for i in $(seq -w 1 39); do cp "$scratch/photos/photo00.jpg" "$scratch/photos/photo$i.jpg"; done

mosaro_start_window "$scratch/photos"
# A click gives the window the keyboard (there is no window manager to do it).
xdotool mousemove 200 200 click 1
start=$(date +%s.%N)
xdotool key ctrl+F9
sleep 1
xdotool key ctrl+alt+o
sleep 0.3
import -window root -crop 900x620+0+0 "$out/during-job.png"
echo "$out/during-job.png"
# Wait for Document.pdf: the job renames its temporary file into place when it is complete.
for _ in $(seq 1500); do
  [ -f "$scratch/pdf/Document.pdf" ] && break
  sleep 0.2
done
end=$(date +%s.%N)
sleep 0.3
import -window root -crop 900x620+0+0 "$out/after-job.png"
echo "$out/after-job.png"
pages=$(pdfinfo "$scratch/pdf/Document.pdf" | awk '/^Pages:/ {print $2}')
echo "40 photos converted into $pages pages in $(awk "BEGIN {printf \"%.1f\", $end - $start}") s"
xdotool key alt+x
wait "$pid" 2>/dev/null || true
