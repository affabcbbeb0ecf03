# Shared by bench.sh and scale.sh; source it after setting $root.

# The optimised build that run.sh makes, with the benchmark helper.
mosaro_bench_build() {
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMOSARO_BUILD_TESTS=OFF >/dev/null
  cmake --build "$root/build" --target mosaro-cli mosaro-bench-tool >/dev/null
}

# count photo-like images of one kind (jpg, png, bmp, webp, heic) named img000.<kind> and on,
# one TIFF file of count Group 4 scan pages (fax-tif), or scans
# (scan-grey, scan-bilevel, scan-palette: PNG files of a size of their own), made once and kept
# under $work by $tool; prints their folder.
generate() { # kind count width height [quality]
  local kind=$1 count=$2 width=$3 height=$4 quality=${5:-}
  local extension=$kind
  case $kind in
    scan-*) extension=png ;;
    fax-tif) extension=tif ;;
  esac
  local dir="$work/in-$kind-$count-${width}x$height"
  if [ ! -f "$dir/.complete" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "Generating $count $kind files of $width x $height in $dir" >&2
    local i
    for ((i = 0; i < count; i++)); do
      local name
      name=$(printf '%s/img%03d.%s' "$dir" "$i" "$extension")
      case $kind in
        scan-*) "$tool" gen-scan "${kind#scan-}" "$name" "$i" ;;
        jpg) "$tool" gen-jpeg "$name" "$width" "$height" "$quality" "$i" ;;
        png) "$tool" gen-png "$name" "$width" "$height" "$i" ;;
        bmp) "$tool" gen-bmp "$name" "$width" "$height" "$i" ;;
        # Photos in the newer formats: the same generated photo, encoded by the system's tools.
        webp | heic)
          "$tool" gen-jpeg "$dir/source.jpg" "$width" "$height" 95 "$i"
          if [ "$kind" = heic ]; then
            heif-enc -q 80 -o "$name" "$dir/source.jpg" >/dev/null
          else
            /usr/bin/python3 -c 'import sys; from PIL import Image
Image.open(sys.argv[1]).save(sys.argv[2], quality=85)' "$dir/source.jpg" "$name"
          fi
          rm -f "$dir/source.jpg" ;;
        # One file of count bilevel scan pages in Group 4, as a scanner or fax writes them.
        fax-tif)
          local page
          for ((page = 0; page < count; page++)); do
            "$tool" gen-scan bilevel "$(printf '%s/page%03d.png' "$dir" "$page")" "$page"
          done
          # Each page in one strip, as scanners write them, so that it can be copied.
          /usr/bin/python3 -c 'import sys; from PIL import Image, TiffImagePlugin
TiffImagePlugin.STRIP_SIZE = 1 << 30
pages = [Image.open(p).convert("1") for p in sys.argv[2:]]
pages[0].save(sys.argv[1], compression="group4", dpi=(300, 300), save_all=True,
              append_images=pages[1:])' "$name" "$dir"/page*.png
          rm -f "$dir"/page*.png
          break ;;
      esac
    done
    touch "$dir/.complete"
  fi
  echo "$dir"
}

# One page description per image of a folder for `mutool create`, the image scaled onto an A4
# page, written to the folder's mutool/ sub-folder; prints that sub-folder.
mutool_pages() { # dir
  local dir=$1 pages="$1/mutool"
  rm -rf "$pages"
  mkdir -p "$pages"
  local f i=0
  for f in "$dir"/img*.*; do
    printf '%%%%MediaBox 0 0 595 842\n%%%%Image Im0 %s\nq 595 0 0 446 0 198 cm /Im0 Do Q\n' \
      "$f" >"$(printf '%s/page%04d.txt' "$pages" "$i")"
    i=$((i + 1))
  done
  echo "$pages"
}

# Whether two PDFs are the same file but for their dates.
same_bytes() { # a b
  cmp -s <(sed -E 's/\(D:[0-9]{14}\)/(D:)/g' "$1") <(sed -E 's/\(D:[0-9]{14}\)/(D:)/g' "$2")
}
