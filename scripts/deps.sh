# Package lists and the installer shared by run.sh and test.sh (sourced, not run).

# What building the program needs.
MOSARO_BUILD_PACKAGES=(
  g++ cmake ninja-build pkg-config
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libtiff-dev
  libwebp-dev libheif-dev libgif-dev
  qt6-base-dev libgl-dev
  libtesseract-dev tesseract-ocr-eng
  qt6-l10n-tools
)

# What the Debian package and its checks need: the man pages' generator, the package tools
# (dpkg-shlibdeps computes the dependencies) and the checkers of the package and its files.
MOSARO_PACKAGE_PACKAGES=(
  help2man dpkg-dev file fakeroot
  lintian appstream desktop-file-utils man-db bash-completion
)

# What the tests, the fuzzers and the benchmarks need on top.
MOSARO_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  qpdf poppler-utils python3-pil locales libheif-examples
  tesseract-ocr-deu fonts-dejavu-core tesseract-ocr
  clang libclang-rt-14-dev
  xvfb xauth
  qt6-translations-l10n
)

# What the window's screenshot and responsiveness scripts need (a virtual X server, a way to
# press keys in it and to take pictures of it).
MOSARO_SCREENSHOT_PACKAGES=(
  xvfb xauth xdotool imagemagick poppler-utils
)

# Installs the packages that are not installed yet: one `apt-get update`, then one
# `apt-get install -y`; nothing at all when every package is present.
mosaro_install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}
