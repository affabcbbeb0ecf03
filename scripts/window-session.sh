# Shared by the scripts that drive the window under a virtual X server (Xvfb). Source it, then:
#   mosaro_window_session "$0" "$out" "$bin"   re-runs the calling script under xvfb-run (after
#       installing what it needs and building the window when it is not built), and there makes
#       a scratch folder $scratch with its own settings and home folder, so the user's own
#       settings are neither read nor changed; the scratch folder goes when the script ends.
#   mosaro_start_window ARG...                 starts "$bin" with the arguments in a window of
#       a fixed size at a fixed place (900x620 at the screen's corner, or the whole screen when
#       MOSARO_SCREEN=WIDTHxHEIGHT chose the screen) and waits until it shows; sets $pid and $wid
#       and $prefix (the screen's size and scale and a dash, empty without MOSARO_SCREEN).
# Settings a script needs besides the window's place go into "$settings" before the window starts.

mosaro_window_session() {
  local script="$1" out="$2"
  bin="$3"
  if [ -z "${MOSARO_IN_XVFB:-}" ]; then
    source "$here/scripts/deps.sh"
    mosaro_install_missing "${MOSARO_SCREENSHOT_PACKAGES[@]}"
    if [ ! -x "$bin" ]; then
      cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMOSARO_BUILD_TESTS=OFF >/dev/null
      cmake --build "$here/build" --target mosaro
    fi
    export MOSARO_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 ${MOSARO_SCREEN:-1000x700}x24" "$script" "$out" "$bin"
  fi

  scratch="$(mktemp -d)"
  pid=""
  trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$scratch"' EXIT
  export XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home"
  mkdir -p "$XDG_CONFIG_HOME/Mosaro" "$HOME/Documents"
  settings="$XDG_CONFIG_HOME/Mosaro/Mosaro.ini"
  : >"$settings"
}

mosaro_start_window() {
  # A window of a fixed size at a fixed place, so every shot frames the same; on a chosen
  # screen it asks for the whole screen (the window keeps itself within what is available).
  # MOSARO_WINDOW_SETTINGS adds lines to the window's settings; MOSARO_WINDOW_SETTLE is how
  # long to wait once it shows (1 s).
  local width=900 height=620
  prefix=""
  if [ -n "${MOSARO_SCREEN:-}" ]; then
    width="${MOSARO_SCREEN%x*}"
    height="${MOSARO_SCREEN#*x}"
    prefix="$MOSARO_SCREEN-"
    if [ "${QT_SCALE_FACTOR:-1}" != 1 ]; then
      prefix="$MOSARO_SCREEN-scale$QT_SCALE_FACTOR-"
    fi
  fi
  cat >>"$settings" <<INI
[Window]
Left=0
Top=0
Width=$width
Height=$height
Maximized=0
${MOSARO_WINDOW_SETTINGS:-}
INI
  "$bin" "$@" &
  pid=$!
  wid=""
  for _ in $(seq 200); do
    wid="$(xdotool search --name 'Mosaro \(Freeware\)' 2>/dev/null | head -1 || true)"
    [ -n "$wid" ] && break
    sleep 0.05
  done
  [ -n "$wid" ] || { echo "$(basename "$0"): the window did not appear" >&2; exit 1; }
  sleep "${MOSARO_WINDOW_SETTLE:-1}"
}
