#!/usr/bin/env bash
# Times mosaro-cli on generated workloads, in one run beside its floors and the Debian tools
# people use for the same job, and prints wall time, CPU time and peak memory of each.
#
#   bench/cli/bench.sh [WORKLOAD...]     workloads: A A75 B D E SG SB SP H W T (default: all)
#
# A    40 photo-like JPEGs of 4000 x 3000 into one PDF at quality 100 (embedded unchanged)
# A75  the same at quality 75 (decoded and re-encoded)
# B    20 photo-like PNGs of 2000 x 1500
# D    10 24-bit BMPs of 3000 x 2000
# E    200 JPEGs of 800 x 600
# SG   8 A4 pages scanned at 300 dpi in grey (text-like strokes on noisy paper), PNG
# SB   8 bilevel A4 text pages at 300 dpi (1 bit per pixel), PNG
# SP   8 screenshots of 1600 x 1000 in a few dozen colours (palette PNG)
# H    20 photo-like HEIC files of 4000 x 3000 (heif-enc, quality 80)
# W    20 photo-like WebP files of 4000 x 3000 (lossy, quality 85)
# T    one TIFF file of 50 bilevel A4 pages at 300 dpi in Group 4 (copied, not recompressed)
#
# Floors: `cat` of the inputs into one file (reading and writing the bytes; also followed by
# an fsync of the file, as the program's atomic save does), and for B and D
# decoding alone and decoding plus zlib level 7 of the samples (bench/cli/BenchTool.cpp).
# Peers (installed with apt-get when missing): img2pdf, mutool create, ImageMagick convert.
# mosaro-cli runs with its default of one worker per core and with --jobs 1.
# Environment: MOSARO_BENCH_DIR (inputs and outputs, default /tmp/mosaro-bench),
# MOSARO_BENCH_RUNS (runs per command, the median is shown; default 3), MOSARO_BENCH_BASELINE
# (another mosaro-cli, such as a build of an earlier commit: timed too, and its PDF compared
# with this one's byte for byte, dates aside), MOSARO_BENCH_MAGICK=0 to leave out ImageMagick.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/bench/cli/common.sh"
work="${MOSARO_BENCH_DIR:-/tmp/mosaro-bench}"
runs="${MOSARO_BENCH_RUNS:-3}"
workloads=("$@")
if [ ${#workloads[@]} -eq 0 ]; then
  workloads=(A A75 B D E SG SB SP H W T)
fi

# Peers: the Debian packages, not whatever else may be on the PATH under the same name.
missing=()
[ -x /usr/bin/img2pdf ] || missing+=(img2pdf)
[ -x /usr/bin/mutool ] || missing+=(mupdf-tools)
[ -x /usr/bin/convert-im6.q16 ] || missing+=(imagemagick)
[ -x /usr/bin/time ] || missing+=(time)
[ -x /usr/bin/heif-enc ] || missing+=(libheif-examples)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing the peers: ${missing[*]}" >&2
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update >/dev/null
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi
imagemagick=/usr/bin/convert-im6.q16

mosaro_bench_build
cli="$root/build/bin/mosaro-cli"
tool="$root/build/bin/mosaro-bench-tool"

# ImageMagick's Debian policy forbids writing PDF and caps its pixel cache far below these
# workloads. A private policy lifts both for the measurement only: it is mounted over the
# system's in a private mount namespace (root only), which the system file never sees.
# Without that, the PDF/A writer, which the policy does not name, stands in.
mkdir -p "$work/magick" "$work/home" "$work/out"
cat >"$work/magick/policy.xml" <<'EOF'
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="disk" value="16GiB"/>
  <policy domain="resource" name="area" value="4GP"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
</policymap>
EOF
# The wrapper that /usr/bin/time runs: ImageMagick under the private policy.
magick="$work/magick/convert.sh"
magick_output=""
cat >"$magick" <<EOF
#!/bin/sh
# shellcheck disable=SC2016
exec unshare -m sh -c 'mount --bind "\$0" /etc/ImageMagick-6/policy.xml && exec "\$@"' \\
  "$work/magick/policy.xml" "$imagemagick" "\$@"
EOF
chmod +x "$magick"
if ! unshare -m mount --bind "$work/magick/policy.xml" /etc/ImageMagick-6/policy.xml 2>/dev/null
then
  printf '#!/bin/sh\nexec %s "$@"\n' "$imagemagick" >"$magick"
  magick_output="PDFA:"
fi

# Runs a command $runs times and prints its median wall time with the CPU time and peak
# memory of that run.
measure() { # label command...
  local label=$1
  shift
  local results=() i
  for ((i = 0; i < runs; i++)); do
    local stats="$work/time.txt"
    if ! HOME="$work/home" /usr/bin/time -f '%e %U %S %M' -o "$stats" "$@" \
      >"$work/cmd.log" 2>&1; then
      printf '  %-26s failed: %s\n' "$label" "$(tail -n 1 "$work/cmd.log")"
      return 0
    fi
    results+=("$(tail -n 1 "$stats")")
  done
  printf '%s\n' "${results[@]}" | sort -n | awk -v label="$label" -v n="$runs" '
    NR == int((n + 1) / 2) {
      printf "  %-26s wall %7.2f s   cpu %7.2f s   peak %7.1f MiB\n", label, $1, $2 + $3, $4 / 1024
    }'
}

bench_workload() { # name
  local name=$1 dir kind quality=100 inputs
  case $name in
    A) dir=$(generate jpg 40 4000 3000 92) ;;
    A75) dir=$(generate jpg 40 4000 3000 92) quality=75 ;;
    B) dir=$(generate png 20 2000 1500) ;;
    D) dir=$(generate bmp 10 3000 2000) ;;
    E) dir=$(generate jpg 200 800 600 90) ;;
    SG) dir=$(generate scan-grey 8 2480 3508) ;;
    SB) dir=$(generate scan-bilevel 8 2480 3508) ;;
    SP) dir=$(generate scan-palette 8 1600 1000) ;;
    H) dir=$(generate heic 20 4000 3000) ;;
    W) dir=$(generate webp 20 4000 3000) ;;
    T) dir=$(generate fax-tif 50 2480 3508) ;;
    *) echo "unknown workload $name" >&2; return 1 ;;
  esac
  inputs=("$dir"/img*.*)
  kind=${inputs[0]##*.}
  local total
  total=$(du -cb "${inputs[@]}" | tail -n 1 | cut -f1)
  awk -v n="$name" -v c="${#inputs[@]}" -v k="$kind" -v t="$total" -v q="$quality" \
    'BEGIN { printf "%s: %d %s files, %.1f MiB in all, quality %d\n", n, c, k, t / 1048576, q }'
  local out="$work/out"
  rm -rf "$out"
  mkdir -p "$out/jobs1" "$out/baseline"
  measure "cat (I/O floor)" sh -c 'cat "$@" >"'"$out"'/cat.bin"' sh "${inputs[@]}"
  # mosaro-cli flushes its PDF to the disk before renaming it into place; so does this line.
  measure "cat + fsync" sh -c 'cat "$@" >"'"$out"'/cat.bin" && sync "'"$out"'/cat.bin"' sh \
    "${inputs[@]}"
  if [ "$kind" = png ] || [ "$kind" = bmp ]; then
    measure "decode (floor)" "$tool" decode "${inputs[@]}"
    measure "decode + zlib 7 (floor)" "$tool" decode-zlib "${inputs[@]}"
  fi
  measure "mosaro-cli" "$cli" --settings "$work/none.ini" --quiet --keep-order \
    --quality "$quality" -o "$out/mosaro.pdf" "${inputs[@]}"
  measure "mosaro-cli --jobs 1" "$cli" --settings "$work/none.ini" --quiet --keep-order \
    --jobs 1 --quality "$quality" -o "$out/jobs1/mosaro.pdf" "${inputs[@]}"
  if [ -n "${MOSARO_BENCH_BASELINE:-}" ]; then
    measure "baseline mosaro-cli" "$MOSARO_BENCH_BASELINE" --settings "$work/none.ini" --quiet \
      --keep-order --quality "$quality" -o "$out/baseline/mosaro.pdf" "${inputs[@]}"
    # The same name, as the title holds it.
    local pdf
    for pdf in jobs1/mosaro.pdf baseline/mosaro.pdf; do
      if ! same_bytes "$out/mosaro.pdf" "$out/$pdf"; then
        echo "  mosaro.pdf and $pdf DIFFER" >&2
      fi
    done
  fi
  measure "img2pdf" /usr/bin/img2pdf -o "$out/img2pdf.pdf" "${inputs[@]}"
  local pages
  pages=$(mutool_pages "$dir")
  measure "mutool create" /usr/bin/mutool create -o "$out/mutool.pdf" "$pages"/page*.txt
  if [ "${MOSARO_BENCH_MAGICK:-1}" = 1 ]; then
    measure "ImageMagick convert" "$magick" -quality "$quality" "${inputs[@]}" \
      "$magick_output$out/convert.pdf"
  fi
  if command -v qpdf >/dev/null && ! qpdf --check "$out/mosaro.pdf" >/dev/null 2>&1; then
    echo "  mosaro.pdf FAILS qpdf --check" >&2
  fi
  local pdf_name
  for pdf_name in mosaro img2pdf mutool baseline/mosaro; do
    if [ -f "$out/$pdf_name.pdf" ]; then
      printf '  %-26s %s bytes\n' "$pdf_name.pdf" "$(stat -c %s "$out/$pdf_name.pdf")"
    fi
  done
}

echo "mosaro-cli benchmark, $runs runs per command, median wall time; $(nproc) cores"
for w in "${workloads[@]}"; do
  bench_workload "$w"
done
