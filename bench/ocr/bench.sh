#!/usr/bin/env bash
# Times searchable PDFs beside the recognition library's own tool, one run each, on generated
# A5 text pages at 300 dpi (tests/support/text_page.py), and prints the ratios beside their
# targets:
#
#   one page, one worker:  mosaro-cli --ocr --jobs 1        vs  tesseract page.png out pdf
#   8 pages, 2 workers:    mosaro-cli --ocr --jobs 2 (one PDF)  vs  8 tesseract runs in a row
#                          and vs itself with OMP_THREAD_LIMIT=1 in the environment
#
# It also prints what the text layer adds to the file (the same pages without --ocr) and the
# share of the printed words pdftotext finds in the PDF.
# Environment: MOSARO_BENCH_DIR (inputs and outputs, default /tmp/mosaro-bench-ocr).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="${MOSARO_BENCH_DIR:-/tmp/mosaro-bench-ocr}"
python=/usr/bin/python3

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMOSARO_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build" --target mosaro-cli >/dev/null
cli="$root/build/bin/mosaro-cli"
command -v tesseract >/dev/null || { echo "bench: tesseract is not installed (package tesseract-ocr)" >&2; exit 1; }

mkdir -p "$work/pages"
for i in 0 1 2 3 4 5 6 7; do
  page="$work/pages/page$i.png"
  [ -f "$page" ] || "$python" "$root/tests/support/text_page.py" "$page" 300 1 "$((i + 1))" 400 \
    >"$work/pages/page$i.words"
done

seconds() { # command...: runs it once, prints its wall time in seconds
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v t=$((end - start)) 'BEGIN { printf "%.2f", t / 1e9 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
size() { stat -c %s "$1"; }

# The share of printed words pdftotext finds, compared without case and punctuation.
found_share() { # pdf words-files...
  local pdf=$1
  shift
  pdftotext "$pdf" - | "$python" -c '
import collections, re, sys
norm = lambda w: re.sub(r"[^0-9a-z]", "", w.lower())
found = collections.Counter(norm(w) for w in sys.stdin.read().split())
hits = total = 0
for name in sys.argv[1:]:
    for line in open(name):
        word = norm(line.split()[0])
        total += 1
        if found[word] > 0:
            found[word] -= 1
            hits += 1
print("%.1f %%" % (100.0 * hits / total))' "$@"
}

out="$work/out"
rm -rf "$out"
mkdir -p "$out"
one="$work/pages/page0.png"

echo "One page (A5, 300 dpi, $(wc -l <"$work/pages/page0.words") words), one run each:"
t_tess=$(seconds tesseract "$one" "$out/tess1" pdf)
t_ours=$(seconds "$cli" --quiet --ocr --jobs 1 "$one" -o "$out/ours1.pdf")
t_plain=$(seconds "$cli" --quiet --jobs 1 "$one" -o "$out/plain1.pdf")
printf '  tesseract page.png out pdf   %6s s  %8s bytes\n' "$t_tess" "$(size "$out/tess1.pdf")"
printf '  mosaro-cli --ocr --jobs 1    %6s s  %8s bytes  (%sx tesseract, target <= 1.1)\n' \
  "$t_ours" "$(size "$out/ours1.pdf")" "$(ratio "$t_ours" "$t_tess")"
printf '  mosaro-cli --jobs 1          %6s s  %8s bytes  (text layer adds %s bytes)\n' \
  "$t_plain" "$(size "$out/plain1.pdf")" "$(($(size "$out/ours1.pdf") - $(size "$out/plain1.pdf")))"
echo "  words found by pdftotext: $(found_share "$out/ours1.pdf" "$work/pages/page0.words")"

echo "Eight pages:"
start=$(date +%s%N)
for i in 0 1 2 3 4 5 6 7; do
  tesseract "$work/pages/page$i.png" "$out/tess-seq$i" pdf >/dev/null 2>&1
done
end=$(date +%s%N)
t_seq=$(awk -v t=$((end - start)) 'BEGIN { printf "%.2f", t / 1e9 }')
t_two=$(seconds "$cli" --quiet --ocr --jobs 2 --keep-order "$work"/pages/page?.png -o "$out/ours8.pdf")
"$cli" --quiet --jobs 2 --keep-order "$work"/pages/page?.png -o "$out/plain8.pdf"
# The engine's own threads must not compete with the workers whatever the environment says:
# the same job with the OpenMP runtime limited to one thread from its start must take as long.
t_limited=$(seconds env OMP_THREAD_LIMIT=1 "$cli" --quiet --ocr --jobs 2 --keep-order \
  "$work"/pages/page?.png -o "$out/ours8-limited.pdf")
printf '  8 tesseract runs in a row    %6s s\n' "$t_seq"
printf '  mosaro-cli --ocr --jobs 2    %6s s  (%sx, target <= 0.6)\n' "$t_two" "$(ratio "$t_two" "$t_seq")"
printf '  the same, OMP_THREAD_LIMIT=1 %6s s  (%sx of unset, target 1.0 within noise)\n' \
  "$t_limited" "$(ratio "$t_limited" "$t_two")"
echo "  text layer adds $(($(size "$out/ours8.pdf") - $(size "$out/plain8.pdf"))) bytes to 8 pages of $(size "$out/plain8.pdf")"
echo "  words found by pdftotext: $(found_share "$out/ours8.pdf" "$work"/pages/page?.words)"
echo "  cores: $(nproc); OMP_THREAD_LIMIT for tesseract: ${OMP_THREAD_LIMIT:-unset}"
