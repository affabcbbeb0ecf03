#!/usr/bin/env bash
# Converts a folder of 40 photos from the window under a virtual X server and checks that the
# window answers while the job runs: during the conversion it switches the ribbon page with
# Ctrl+Alt+O and takes a screenshot that shows the page switched and the progress bar part-way.
#   scripts/responsiveness.sh [OUTPUT_FOLDER] [MOSARO_BINARY]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$here/build/responsiveness}" && cd "${1:-$here/build/responsiveness}" && pwd)"
bin="${2:-$here/build/bin/mosaro}"

if [ -z "${MOSARO_IN_XVFB:-}" ]; then
  source "$here/scripts/deps.sh"
  mosaro_install_missing "${MOSARO_SCREENSHOT_PACKAGES[@]}"
  if [ ! -x "$bin" ]; then
    cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMOSARO_BUILD_TESTS=OFF >/dev/null
    cmake --build "$here/build" --target mosaro
  fi
  export MOSARO_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1000x700x24" "$0" "$out" "$bin"
fi

scratch="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home"
mkdir -p "$XDG_CONFIG_HOME/Mosaro" "$HOME/Documents" "$scratch/photos" "$scratch/pdf"
# Re-encoding at quality 50 makes every photo real work for the job.
cat >"$XDG_CONFIG_HOME/Mosaro/Mosaro.ini" <<INI
[Output]
Folder=$scratch/pdf
Quality=50
OpenResult=0
[Window]
Left=0
Top=0
Width=900
Height=620
Maximized=0
INI
convert -size 3000x2000 plasma:fractal -quality 92 "$scratch/photos/photo00.jpg"
for i in $(seq -w 1 39); do cp "$scratch/photos/photo00.jpg" "$scratch/photos/photo$i.jpg"; done

"$bin" "$scratch/photos" &
pid=$!
for _ in $(seq 50); do
  wid="$(xdotool search --name 'Mosaro \(Freeware\)' 2>/dev/null | head -1 || true)"
  [ -n "$wid" ] && break
  sleep 0.2
done
[ -n "$wid" ] || { echo "responsiveness.sh: the window did not appear" >&2; exit 1; }
sleep 1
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
