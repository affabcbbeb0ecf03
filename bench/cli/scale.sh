#!/usr/bin/env bash
# Peak memory and time of single-PDF jobs against the number of images, in one run beside
# `mutool create` on the same inputs: memory must not grow with the list.
#
#   bench/cli/scale.sh [SERIES...]   series: jpg100 jpg75 png (default: all)
#
# jpg100  N = 10, 40, 160 photo-like JPEGs of 4000 x 3000 at quality 100 (embedded unchanged)
# jpg75   the same at quality 75 (decoded and re-encoded)
# png     N = 5, 20, 80 photo-like PNGs of 2000 x 1500
#
# Forty (or twenty) distinct files are made; larger lists repeat them under other names (hard
# links), which reads as many bytes as distinct files would.
# Environment: MOSARO_BENCH_DIR (default /tmp/mosaro-bench), MOSARO_BENCH_CLI (the mosaro-cli
# to measure, default build/bin/mosaro-cli), MOSARO_BENCH_BASELINE (another mosaro-cli, such
# as a build of an earlier commit, measured and compared byte for byte beside it),
# MOSARO_SCALE_COUNTS_JPG / MOSARO_SCALE_COUNTS_PNG (the list sizes, default "10 40 160" and
# "5 20 80"), MOSARO_BENCH_PEERS=0 to leave out mutool.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/bench/cli/common.sh"
work="${MOSARO_BENCH_DIR:-/tmp/mosaro-bench}"
series=("$@")
if [ ${#series[@]} -eq 0 ]; then
  series=(jpg100 jpg75 png)
fi
jpg_counts=(${MOSARO_SCALE_COUNTS_JPG:-10 40 160})
png_counts=(${MOSARO_SCALE_COUNTS_PNG:-5 20 80})

mosaro_bench_build
cli="${MOSARO_BENCH_CLI:-$root/build/bin/mosaro-cli}"
baseline="${MOSARO_BENCH_BASELINE:-}"
tool="$root/build/bin/mosaro-bench-tool"
mkdir -p "$work/home" "$work/out"

# A folder of n names over the distinct files.
listing() { # distinct-dir n
  local from=$1 n=$2 dir="$1-list$2"
  if [ ! -f "$dir/.complete" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    local files=("$from"/img*.*) i
    for ((i = 0; i < n; i++)); do
      local f=${files[$((i % ${#files[@]}))]}
      ln "$f" "$(printf '%s/img%04d.%s' "$dir" "$i" "${f##*.}")"
    done
    touch "$dir/.complete"
  fi
  echo "$dir"
}

# Prints wall seconds and peak MiB of one run.
run() { # command...
  local stats="$work/scale-time.txt"
  if ! HOME="$work/home" /usr/bin/time -f '%e %M' -o "$stats" "$@" >"$work/scale.log" 2>&1; then
    echo "failed: $(tail -n 1 "$work/scale.log")"
    return 0
  fi
  tail -n 1 "$stats" | awk '{ printf "%6.1f s %7.1f MiB", $1, $2 / 1024 }'
}

echo "Single-PDF jobs: wall time and peak memory (RSS) by list size; $(nproc) cores"
printf '%-8s %5s  %-24s' series N mosaro-cli
[ -n "$baseline" ] && printf '  %-24s %-9s' baseline identical
[ "${MOSARO_BENCH_PEERS:-1}" = 1 ] && printf '  %-24s' "mutool create"
printf '\n'
for s in "${series[@]}"; do
  case $s in
    jpg100 | jpg75) counts=("${jpg_counts[@]}") from=$(generate jpg 40 4000 3000 92) ;;
    png) counts=("${png_counts[@]}") from=$(generate png 20 2000 1500) ;;
    *) echo "unknown series $s" >&2; exit 1 ;;
  esac
  quality=100
  [ "$s" = jpg75 ] && quality=75
  for n in "${counts[@]}"; do
    dir=$(listing "$from" "$n")
    inputs=("$dir"/img*.*)
    out="$work/out"
    rm -rf "$out"/scale-*
    mkdir -p "$out/scale-baseline"
    printf '%-8s %5d  %-24s' "$s" "$n" "$(run "$cli" --settings "$work/none.ini" --quiet \
      --keep-order --quality "$quality" -o "$out/scale-mosaro.pdf" "${inputs[@]}")"
    if [ -n "$baseline" ]; then
      printf '  %-24s' "$(run "$baseline" --settings "$work/none.ini" --quiet --keep-order \
        --quality "$quality" -o "$out/scale-baseline/scale-mosaro.pdf" "${inputs[@]}")"
      if same_bytes "$out/scale-mosaro.pdf" "$out/scale-baseline/scale-mosaro.pdf"; then
        printf ' %-9s' yes
      else
        printf ' %-9s' NO
      fi
    fi
    if [ "${MOSARO_BENCH_PEERS:-1}" = 1 ] && [ "$quality" = 100 ]; then
      pages=$(mutool_pages "$dir")
      printf '  %-24s' "$(run /usr/bin/mutool create -o "$out/scale-mutool.pdf" "$pages"/page*.txt)"
    fi
    printf '\n'
  done
done
