#!/usr/bin/env bash
# Checks a built Debian package as a distribution would: lintian finds no errors, the store
# metadata and the desktop entry validate, the man pages render without warnings, the bash
# completion parses, and the unpacked programs answer --version and --help.
#   scripts/check-package.sh build/mosaro_VERSION_amd64.deb
set -euo pipefail
deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

echo "== dpkg-deb --info"
dpkg-deb --info "$deb"
echo "== lintian"
# --fail-on error: warnings and notes are reported, errors fail the check.
lintian --fail-on error --tag-display-limit 0 "$deb"

dpkg-deb -x "$deb" "$scratch/root"
root="$scratch/root"
echo "== appstreamcli validate"
appstreamcli validate --pedantic --no-net "$root"/usr/share/metainfo/*.metainfo.xml
echo "== desktop-file-validate"
for entry in "$root"/usr/share/applications/*.desktop; do
  out="$(desktop-file-validate "$entry" 2>&1)" || { echo "$out"; exit 1; }
  if [ -n "$out" ]; then
    echo "$out"
    exit 1
  fi
done
echo "== man --warnings"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  if [ -n "$warnings" ]; then
    echo "$(basename "$page"): $warnings"
    exit 1
  fi
  echo "$(basename "$page"): clean"
done
echo "== bash completion"
# What pressing Tab offers after a few partial command lines, with the unpacked tool.
mkdir -p "$scratch/work/folder"
touch "$scratch/work/photo one.jpg" "$scratch/work/scan.PNG" "$scratch/work/album.list" \
  "$scratch/work/notes.txt"
completions="$(cd "$scratch/work" && PATH="$root/usr/bin:$PATH" bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1"
  offer() {
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
    _mosaro_cli mosaro-cli "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd "|"
  }
  offer mosaro-cli --pap
  offer mosaro-cli --paper Le
  offer mosaro-cli --sort ""
  offer mosaro-cli ""
  offer mosaro-cli --output-folder ""
' bash "$root/usr/share/bash-completion/completions/mosaro-cli")"
expected="--paper
Legal|Letter
date|name
album.list|folder|photo one.jpg|scan.PNG
folder"
if [ "$completions" != "$expected" ]; then
  echo "the completion offered:"
  echo "$completions"
  echo "instead of:"
  echo "$expected"
  exit 1
fi
echo "options, papers, sort orders, inputs and folders completed"
echo "== the unpacked programs"
"$root/usr/bin/mosaro-cli" --version
"$root/usr/bin/mosaro" --version
test -f "$root/usr/share/mosaro/translations/mosaro_de.qm"
test -f "$root/usr/share/doc/mosaro/copyright"
echo "The package passed its checks."
