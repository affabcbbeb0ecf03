#!/usr/bin/env bash
# Measures the window under a virtual X server (Xvfb) on a folder of 1,000 photo-like JPEGs
# of 4000 x 3000 and prints each figure beside its target:
#   thumbnails_ready_time      all thumbnails made, from adding the folder   (<= 15 s on 2 cores)
#   event_loop_worst_delay     the window's event loop kept waiting, at worst (<= 50 ms)
#   memory_over_empty_window   resident memory over the empty window          (<= 96 MiB)
# besides the time the list took to add the files and the bytes the thumbnail cache holds.
#
#   bench/ui/bench.sh
#
# Environment: MOSARO_BENCH_DIR (inputs, default /tmp/mosaro-bench), MOSARO_UI_PHOTOS (how
# many photos, default 1000). The probe (bench/ui/UiProbe.cpp) prints "name value unit" lines;
# a figure with a target is checked by the table below, so a further stage of the probe only
# needs its line there.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/bench/cli/common.sh"
source "$root/scripts/deps.sh"
work="${MOSARO_BENCH_DIR:-/tmp/mosaro-bench}"
count="${MOSARO_UI_PHOTOS:-1000}"

# Targets: figure name, the most it may be, and its unit.
targets=(
  "thumbnails_ready_time 15 s"
  "event_loop_worst_delay 50 ms"
  "memory_over_empty_window 96 MiB"
)

mosaro_install_missing "${MOSARO_SCREENSHOT_PACKAGES[@]}"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMOSARO_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build" --target mosaro-bench-tool mosaro-ui-probe >/dev/null
tool="$root/build/bin/mosaro-bench-tool"
probe="$root/build/bin/mosaro-ui-probe"

# A few different photos, each written under many names with a comment of its own after the
# start marker: every file is different and is read as a file of its own, and making 1,000
# photo-like pictures of 12 megapixels is not what is measured.
dir="$work/ui-photos-$count-4000x3000"
if [ ! -f "$dir/.complete" ]; then
  rm -rf "$dir"
  mkdir -p "$dir"
  echo "Generating $count photos of 4000 x 3000 in $dir" >&2
  for seed in 0 1 2 3 4 5 6 7; do
    "$tool" gen-jpeg "$dir/base$seed.jpg" 4000 3000 90 "$seed"
  done
  /usr/bin/python3 - "$dir" "$count" <<'PY'
import struct, sys
folder, count = sys.argv[1], int(sys.argv[2])
bases = [open(f"{folder}/base{i}.jpg", "rb").read() for i in range(8)]
for i in range(count):
    jpeg = bases[i % 8]
    text = f"photo {i}".encode()
    comment = b"\xff\xfe" + struct.pack(">H", len(text) + 2) + text
    with open(f"{folder}/img{i:04d}.jpg", "wb") as out:
        out.write(jpeg[:2] + comment + jpeg[2:])
PY
  rm -f "$dir"/base*.jpg
  touch "$dir/.complete"
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/config/Mosaro" "$scratch/home/Documents"
echo "Cores: $(nproc); photos: $count of 4000 x 3000 ($(du -sh "$dir" | cut -f1))"
XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home" \
  xvfb-run -a -s "-screen 0 1280x800x24" "$probe" "$dir" >"$scratch/figures" 2>"$scratch/log" || {
  cat "$scratch/log" >&2
  exit 1
}
while read -r name value unit; do
  verdict=""
  for target in "${targets[@]}"; do
    read -r tname tmax tunit <<<"$target"
    if [ "$tname" = "$name" ]; then
      if awk -v v="$value" -v m="$tmax" 'BEGIN { exit !(v <= m) }'; then
        verdict="(target <= $tmax $tunit: met)"
      else
        verdict="(target <= $tmax $tunit: MISSED)"
      fi
    fi
  done
  printf '%-26s %10s %-5s %s\n' "$name" "$value" "$unit" "$verdict"
done <"$scratch/figures"
