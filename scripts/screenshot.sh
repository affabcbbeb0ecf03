#!/usr/bin/env bash
# Starts the window under a virtual X server (Xvfb) with a few images listed and saves
# screenshots: the three ribbon pages, the open application menu and its sub-menu, the rich
# hints of a button and of the list, the keyboard's focus on the ribbon, the status bar after
# "Make PDF" and the help window.
#   scripts/screenshot.sh [OUTPUT_FOLDER] [MOSARO_BINARY]
# Installs what it needs (scripts/deps.sh) and builds the window when it is not built. Uses a
# scratch settings folder, so the user's own settings are neither read nor changed.
# MOSARO_SCREEN=WIDTHxHEIGHT shoots on a screen of that size with the window filling it, and
# names the files after it (800x600-home.png ...); QT_SCALE_FACTOR is passed on to the window.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$here/build/screenshots}" && cd "${1:-$here/build/screenshots}" && pwd)"
source "$here/scripts/window-session.sh"
mosaro_window_session "$0" "$out" "${2:-$here/build/bin/mosaro}"

# The pictures in the scratch home folder, which the list shows as "~".
pictures="$HOME/Pictures/Holiday 2026"
mkdir -p "$pictures"
for name in beach sunset harbour market; do
  convert -size 320x240 plasma:fractal "$pictures/$name.jpg"
done
convert -size 240x320 gradient:white-steelblue "$pictures/map scan.png"
# "Make PDF" writes into the scratch documents folder and opens nothing.
cat >"$settings" <<INI
[Output]
OpenResult=0
INI

mosaro_start_window "$pictures"

# Points of the window at scale 1; the clicks follow QT_SCALE_FACTOR.
scale="${QT_SCALE_FACTOR:-1}"
at() { echo $(($1 * scale)) $(($2 * scale)); }
shot() {
  sleep 0.6
  if [ -n "${MOSARO_SCREEN:-}" ]; then
    import -window root "$out/$prefix$1.png"
  else
    import -window root -crop 900x620+0+0 "$out/$1.png"
  fi
  echo "$out/$prefix$1.png"
}
click() { xdotool mousemove $(at "$1" "$2") click 1; }

# Select the second entry so the list shows a selection.
click 200 200
shot home
xdotool key ctrl+alt+o
shot options
# The third tab of the ribbon.
click 250 12
shot makepdf
# The application menu, opened from its button at the ribbon's left.
click 40 12
shot menu
# Its "Save Project" item opens the sub-menu.
xdotool mousemove $(at 80 78)
sleep 0.8
shot menu-save
xdotool key Escape
xdotool key Escape
# A hint: rest the mouse on a ribbon button of the Home page.
click 130 12
xdotool mousemove $(at 40 70)
sleep 1.5
shot hint
# The list's hint, chosen when it is shown.
xdotool mousemove $(at 500 420)
sleep 1.5
shot list-hint
# The keyboard's focus: on the application button, then on the ribbon's tabs.
# Backwards from the list over the Home page's twelve buttons.
click 200 200
for _ in $(seq 13); do xdotool key shift+Tab; done
shot focus-tabs
xdotool key shift+Tab
shot focus-start
# "Make PDF": the status bar says where the document went.
click 200 200
xdotool key ctrl+F9
sleep 2
shot saved
# "Mosaro home" at the status bar's left opens the help window with the README.
height="$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ { split($2, size, "x"); print size[2] }')"
xdotool mousemove $((228 * scale)) $((height - 12 * scale)) click 1
sleep 1.5
shot help
xdotool key alt+x
wait "$pid" 2>/dev/null || true
